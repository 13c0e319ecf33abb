"""A loopback FTP server for the FEIN download tests.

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
"""
import argparse
import os
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FileProducer, FTPHandler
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


def make_handler(args):
    class Handler(FTPHandler):
        auth_failed_timeout = 0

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
    args = parser.parse_args()
    if args.password_env is not None:
        args.password = os.environ.get(args.password_env)
        if args.password is None:
            parser.error(f'the environment variable {args.password_env} is not set')

    authorizer = DummyAuthorizer()
    if args.user:
        authorizer.add_user(args.user, args.password, args.dir,
                            perm='elrd' if args.may_delete else 'elr')
    else:
        authorizer.add_anonymous(args.dir)
    handler = make_handler(args)
    handler.authorizer = authorizer
    server = FTPServer(('127.0.0.1', 0), handler)
    print('PORT %d' % server.socket.getsockname()[1], flush=True)
    server.serve_forever()


if __name__ == '__main__':
    sys.exit(main())
