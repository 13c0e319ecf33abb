"""A loopback FTP server for the FEIN download and the send tests.

Serves one folder to one user (anonymous when --user is empty) on a free
port of 127.0.0.1, writes the line "PORT <n>" to stdout once it listens,
and appends every command line it receives to a log (passwords included,
so that a test can prove one was never sent). With --retr it misbehaves on RETR:

  normal  serves the file
  drop    sends the first half of the file, then closes the data and
          control connections without a final reply
  stall   sends the first half of the file, then sends nothing more
  mute    never answers RETR
  trickle sends the file one byte every 0.4 s (2.5 bytes a second): above
          any stall limit of 1 byte a second, yet never done

With --echo-password-on-530 a failed login is answered with the password
the client sent ("530 Password <it> was refused."), as a careless server
might: as sent (the default), upper-cased (=upper) or reversed (=reversed);
with --may-delete the user may delete files (DELE), so that an injected
DELE would take effect.

For the send tests: --may-write lets the user store, append, rename and
delete; with --stor it misbehaves on an upload (STOR, APPE):

  normal  takes the file
  drop    the first upload is cut off once --drop-after bytes arrived: the
          data and control connections close, what arrived stays on disk;
          later uploads are taken
  trickle takes the data a byte every 0.1 s, and never finishes a real file

--no-size and --no-mlst take SIZE and MLST away (FEAT no longer lists them);
--wrong-size answers SIZE with one byte more than the file holds;
--refuse-rename answers RNTO 553, --refuse-dele answers DELE 550;
--lose-rename-reply renames, then closes the connection without a reply;
--hash lists HASH (SHA-256) in FEAT and answers HASH with the file's
SHA-256 (right), with one of other bytes (wrong) or with words no hash
(garbage), or lists XSHA256 alone and answers it with the file's (xsha256); --greet-421 N greets the first N connections with 421 and closes
them. --transfers names a file that gets a line "<CMD> <bytes> complete" or
"... incomplete" for each upload.
"""
import argparse
import hashlib
import os
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FileProducer, FTPHandler
from pyftpdlib.servers import FTPServer

FOREVER = 3600  # the test stops the server long before this


class Misbehaving:
    """Producer that sends a file itself, over a blocking data socket, in a
    way of its own (send): the whole file is read from the producer first."""

    def __init__(self, handler, producer):
        self.handler = handler
        self.data = b''
        while True:
            chunk = producer.more()
            if not chunk:
                break
            self.data += bytes(chunk)

    def more(self):
        socket = self.handler.data_channel.socket
        socket.setblocking(True)
        self.send(socket)
        return b''


class HalfThenMisbehave(Misbehaving):
    """Sends the first half of the file, then drops or stalls. The half has
    surely reached the client before the misbehaviour starts."""

    def __init__(self, handler, producer, action):
        super().__init__(handler, producer)
        self.action = action

    def send(self, socket):
        socket.sendall(self.data[:len(self.data) // 2])
        if self.action == 'drop':
            self.handler.close()
            return
        time.sleep(FOREVER)


class Trickle(Misbehaving):
    """Sends the file a byte at a time, 0.4 s apart."""

    def send(self, socket):
        for i in range(len(self.data)):
            socket.sendall(self.data[i:i + 1])
            time.sleep(0.4)


def make_dtp_handler(args):
    class Dtp(DTPHandler):
        dropped = False

        def handle_read(self):
            if args.stor == 'trickle':
                self.ac_in_buffer_size = 1
                time.sleep(0.1)
            super().handle_read()
            if (args.stor == 'drop' and not Dtp.dropped
                    and self.tot_bytes_received >= args.drop_after):
                Dtp.dropped = True
                self.cmd_channel.close()

        # The base class calls its own handle_read through this name.
        handle_read_event = handle_read

    return Dtp


def make_handler(args):
    commands = FTPHandler.proto_cmds.copy()
    for name, gone in (('SIZE', args.no_size), ('MLST', args.no_mlst),
                       ('MLSD', args.no_mlst)):
        if gone:
            del commands[name]
    if args.hash == 'xsha256':
        commands['XSHA256'] = dict(perm='r', auth=True, arg=True,
                                   help='Syntax: XSHA256 <SP> file-name.')
    elif args.hash != 'none':
        commands['HASH'] = dict(perm='r', auth=True, arg=True,
                                help='Syntax: HASH <SP> file-name.')

    class Handler(FTPHandler):
        auth_failed_timeout = 0
        proto_cmds = commands
        dtp_handler = make_dtp_handler(args)
        refused = 0

        def handle(self):
            if Handler.refused < args.greet_421:
                Handler.refused += 1
                self.respond('421 Service not available, try again later.')
                self.close_when_done()
                return
            if args.hash == 'xsha256':
                self._extra_feats = ['XSHA256']
            elif args.hash != 'none':
                self._extra_feats = ['HASH SHA-1;SHA-256*']
            super().handle()

        def log_transfer(self, cmd, filename, receive, completed, elapsed,
                         bytes):
            if args.transfers and receive:
                with open(args.transfers, 'a', encoding='latin-1') as log:
                    log.write('%s %d %s\n' % (
                        cmd, bytes, 'complete' if completed else 'incomplete'))
            super().log_transfer(cmd, filename, receive, completed, elapsed,
                                 bytes)

        def ftp_SIZE(self, path):
            if not args.wrong_size:
                return super().ftp_SIZE(path)
            self.respond('213 %d' % (os.path.getsize(path) + 1))
            return path

        def ftp_RNTO(self, path):
            if args.lose_rename_reply:
                self.fs.rename(self._rnfr, path)
                self.close()
                return None
            if not args.refuse_rename:
                return super().ftp_RNTO(path)
            self._rnfr = None
            self.respond('553 Renaming is not allowed here.')
            return None

        def ftp_DELE(self, path):
            if not args.refuse_dele:
                return super().ftp_DELE(path)
            self.respond('550 Deleting is not allowed here.')
            return None

        def ftp_OPTS(self, line):
            if args.hash != 'none' and line.upper().startswith('HASH'):
                self.respond('200 SHA-256')
                return None
            return super().ftp_OPTS(line)

        def ftp_XSHA256(self, path):
            with open(path, 'rb') as f:
                self.respond('250 ' + hashlib.sha256(f.read()).hexdigest().upper())
            return path

        def ftp_HASH(self, path):
            with open(path, 'rb') as f:
                data = f.read()
            digest = hashlib.sha256(data).hexdigest()
            if args.hash == 'wrong':
                digest = hashlib.sha256(data + b'x').hexdigest()
            if args.hash == 'garbage':
                digest = 'the-hash-is-not-ready'
            self.respond('213 SHA-256 0-%d %s %s' % (
                len(data), digest, self.fs.fs2ftp(path)))
            return path

        def pre_process_command(self, line, cmd, arg):
            with open(args.commands, 'a', encoding='latin-1') as log:
                log.write(line + '\n')
            return super().pre_process_command(line, cmd, arg)

        def handle_auth_failed(self, msg, password):
            if not args.echo_password_on_530:
                return super().handle_auth_failed(msg, password)
            # Not through the base class: it would change the password's case.
            shown = {'as-sent': password, 'upper': password.upper(),
                     'reversed': password[::-1]}[args.echo_password_on_530]
            self.respond('530 Password %s was refused.' % shown)
            self.username = ''
            return None

        def ftp_RETR(self, file):
            if args.retr == 'mute':
                time.sleep(FOREVER)
            if args.retr == 'trickle':
                fd = open(file, 'rb')
                producer = Trickle(self, FileProducer(fd, self._current_type))
                fd.close()
                self.push_dtp_data(producer, isproducer=True, cmd='RETR')
                return file
            if args.retr in ('drop', 'stall'):
                fd = open(file, 'rb')
                producer = HalfThenMisbehave(
                    self, FileProducer(fd, self._current_type), args.retr)
                fd.close()
                self.push_dtp_data(producer, isproducer=True, cmd='RETR')
                return file
            return super().ftp_RETR(file)

    return Handler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--dir', required=True)
    parser.add_argument('--user', required=True)
    password = parser.add_mutually_exclusive_group(required=True)
    password.add_argument('--password')
    # The password from an environment variable, off the command line.
    password.add_argument('--password-env', metavar='NAME')
    parser.add_argument('--commands', required=True)
    parser.add_argument('--retr', default='normal',
                        choices=['normal', 'drop', 'stall', 'mute', 'trickle'])
    parser.add_argument('--echo-password-on-530', nargs='?', const='as-sent',
                        choices=['as-sent', 'upper', 'reversed'])
    parser.add_argument('--may-delete', action='store_true')
    parser.add_argument('--may-write', action='store_true')
    parser.add_argument('--stor', default='normal',
                        choices=['normal', 'drop', 'trickle'])
    parser.add_argument('--drop-after', type=int, default=0)
    parser.add_argument('--no-size', action='store_true')
    parser.add_argument('--no-mlst', action='store_true')
    parser.add_argument('--wrong-size', action='store_true')
    parser.add_argument('--refuse-rename', action='store_true')
    parser.add_argument('--refuse-dele', action='store_true')
    parser.add_argument('--lose-rename-reply', action='store_true')
    parser.add_argument('--hash', default='none',
                        choices=['none', 'right', 'wrong', 'garbage', 'xsha256'])
    parser.add_argument('--greet-421', type=int, default=0)
    parser.add_argument('--transfers')
    args = parser.parse_args()
    if args.password_env is not None:
        args.password = os.environ.get(args.password_env)
        if args.password is None:
            parser.error(f'the environment variable {args.password_env} is not set')

    authorizer = DummyAuthorizer()
    if args.user:
        perm = 'elr'
        if args.may_delete:
            perm += 'd'
        if args.may_write:
            perm = 'elradfw'
        authorizer.add_user(args.user, args.password, args.dir, perm=perm)
    else:
        authorizer.add_anonymous(args.dir)
    handler = make_handler(args)
    handler.authorizer = authorizer
    server = FTPServer(('127.0.0.1', 0), handler)
    print('PORT %d' % server.socket.getsockname()[1], flush=True)
    server.serve_forever()


if __name__ == '__main__':
    sys.exit(main())
