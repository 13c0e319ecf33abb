/* vqrvfy.h: the public interface of the QDA submission verification module.
 *
 * Conventions
 * - A host calls VQRVFY with three blocks of raw bytes that it owns for the
 *   duration of the call: TransferControl (989 bytes), HostStatus (34 bytes)
 *   and ReportText (5000 bytes). Their layouts are fixed byte for byte; every
 *   multi-byte integer in them is little-endian and not aligned, so read and
 *   write LogCount (offset 130) and FtpSession (offset 982) with memcpy.
 * - Each call is one complete run and returns only when the run is over. The
 *   outcome is TransferControl.ResultCode: ' ' (nothing to upload, no
 *   failure), 'U' (the upload file is ready; Folder and FileName name it) or
 *   'E' (the run failed; the operator has seen why). After 'E',
 *   VqrvfyLastFailure tells the host why, as numbers and texts.
 * - Calls are made one at a time; the module is not re-entrant. A call made
 *   while another runs (from a second thread, or from inside the dialog
 *   handler) is refused and touches nothing the running call owns: it shows
 *   no dialog (the running call has the display), sets ResultCode 'E' and
 *   LogCount 0, and appends its reason to ReportText as lines; the last
 *   failure stays the last call's that ran.
 * - Files: the module works in the process's current directory: FTPQDA.CFG,
 *   FEINTBL.FLE and UPLOAD/ZELKIFTP.TRN. Each file it writes is written
 *   under a new temporary name beside it ("NAME.tmp-" and six characters)
 *   and renamed over it when complete, so a link planted at any of these
 *   names is replaced, never followed, and no name ever holds a partial
 *   file. The upload file is created with permissions no wider than the
 *   data file's; a rewritten FTPQDA.CFG keeps its permissions, and where it
 *   is a link, the file it leads to is rewritten.
 * - One transfer run at a time per folder: a transfer run holds an OS lock
 *   on the file VQRVFY.LCK in the current directory from start-up until it
 *   returns; a second transfer run there, in any process, is refused at
 *   once through the error dialog ('E'). The lock goes with its process,
 *   however it ends. See VqrvfyHoldFolder for a host that must keep the
 *   folder across the call.
 * - Nothing throws across these entries and the library installs no signal
 *   handlers.
 * - A host that draws its own dialogs registers a VqrvfyDialogHandler with
 *   VqrvfySetDialogHandler; VqrvfyVersion names the library's version.
 * - The environment variables VQRVFY_DISPLAY, VQRVFY_PAUSE_MS and
 *   VQRVFY_CA_FILE tune how the module shows its dialogs, how long it pauses
 *   at the end of a verification and which extra TLS certificates it trusts.
 * - On Windows the library is vqrvfy.dll, for 32- and 64-bit hosts. The
 *   32-bit entries use the stdcall convention (VQRVFY_CALL) and are exported
 *   under their plain names, VQRVFY and not VQRVFY@12: the DLL is linked
 *   with --kill-at, so GetProcAddress(module, "VQRVFY") finds them. 64-bit
 *   Windows has one calling convention. The Windows build shows native
 *   dialogs by default and reaches FTP servers through WinINet, which has no
 *   TLS: there an ftps:// session, or one opened with
 *   VQRVFY_FTP_REQUIRE_TLS, opens but every fetch on it fails.
 *
 * This header compiles as C and as C++.
 */
#ifndef VQRVFY_H_
#define VQRVFY_H_

#include <stdint.h>

#if defined(_WIN32)
#if defined(VQRVFY_BUILDING)
#define VQRVFY_EXPORT __declspec(dllexport)
#else
#define VQRVFY_EXPORT __declspec(dllimport)
#endif
/* 32-bit hosts call with the stdcall convention; 64-bit Windows has one. A
 * host declares its function pointers with it:
 *   typedef void (VQRVFY_CALL *VqrvfyFn)(void *, void *, void *); */
#define VQRVFY_CALL __stdcall
#else
#define VQRVFY_EXPORT __attribute__((visibility("default")))
#define VQRVFY_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Sizes of the three blocks that VQRVFY takes.
 * ReportText: the host's text, ended by a NUL, to which the module appends
 * one summary line (60 characters and CR LF) per trailer, cut where the
 * block ends. When the lines fill the block, no NUL remains: read it with a
 * bound of VQRVFY_REPORT_TEXT_SIZE bytes (strnlen, memchr), never as a
 * plain C string. */
#define VQRVFY_TRANSFER_CONTROL_SIZE 989
#define VQRVFY_HOST_STATUS_SIZE 34
#define VQRVFY_REPORT_TEXT_SIZE 5000

/* TransferControl: offsets and widths of its fields. */
#define VQRVFY_TC_MODE 0             /* 1: '1' transfer file, else result file */
#define VQRVFY_TC_FILE_TYPE 1        /* 1: digit; only '1' verifies */
#define VQRVFY_TC_FOLDER 2           /* 100: text, NUL-terminated when shorter */
#define VQRVFY_TC_FILE_NAME 102      /* 20: text, NUL-terminated when shorter */
#define VQRVFY_TC_FILE_SIZE 122      /* 8: decimal digits, leading zeros */
#define VQRVFY_TC_LOG_COUNT 130      /* 2: uint16 little-endian, 0..50 */
#define VQRVFY_TC_LOG_ENTRIES 132    /* 50 entries of 17 bytes */
#define VQRVFY_TC_FTP_SESSION 982    /* 4: int32 little-endian session handle */
#define VQRVFY_TC_RESULT_CODE 988    /* 1: ' ', 'U' or 'E' */
#define VQRVFY_LOG_ENTRY_SIZE 17     /* "MM/DD/YYYY" ' ' six digits */
#define VQRVFY_LOG_ENTRY_MAX 50
#define VQRVFY_HS_DOWNLOAD_FLAG 31   /* HostStatus: '0' during, '1' after a download */

/* Failures, as VqrvfyLastFailure tells them. Each way a run fails has a
 * number of its own, never changed and never given to another: a new way to
 * fail gets the next number. */
#define VQRVFY_FAILURE_NONE 0                      /* the run did not fail */
#define VQRVFY_FAILURE_FOLDER_IN_USE 1             /* another transfer run holds the folder */
#define VQRVFY_FAILURE_FOLDER_LOCK_FAILED 2        /* VQRVFY.LCK cannot be opened */
#define VQRVFY_FAILURE_DIRECTORY_UNREADABLE 3      /* the current directory cannot be read */
#define VQRVFY_FAILURE_DIRECTORY_TOO_LONG 4        /* a path built on it would be cut */
#define VQRVFY_FAILURE_UPLOAD_FOLDER_NOT_CREATED 5 /* UPLOAD is missing after making it */
#define VQRVFY_FAILURE_DATA_FILE_OPEN_FAILED 6     /* the transfer or result file */
#define VQRVFY_FAILURE_DATA_FILE_EMPTY 7           /* its first record cannot be read */
#define VQRVFY_FAILURE_DATA_FILE_READ_FAILED 8     /* a later record cannot be read whole */
#define VQRVFY_FAILURE_TOO_MANY_RECORDS 9          /* more than 99,999,999 */
#define VQRVFY_FAILURE_TRAILER_COUNT_TOO_LARGE 10  /* a trailer's count past 99,999,999 */
#define VQRVFY_FAILURE_UPLOAD_OPEN_FAILED 11       /* the upload file cannot be made */
#define VQRVFY_FAILURE_UPLOAD_WRITE_FAILED 12
#define VQRVFY_FAILURE_UPLOAD_CLOSE_FAILED 13
#define VQRVFY_FAILURE_UPLOAD_RENAME_FAILED 14     /* it cannot take its real name */
#define VQRVFY_FAILURE_SETTINGS_TOO_LONG 15        /* FTPQDA.CFG is more than one record */
#define VQRVFY_FAILURE_CONTROL_BYTE_IN_VALUE 16    /* a value to stamp would split records */
#define VQRVFY_FAILURE_FEIN_TABLE_NOT_DOWNLOADED 17
#define VQRVFY_FAILURE_FEIN_TABLE_NOT_OPENED 18
#define VQRVFY_FAILURE_FEIN_TABLE_NOT_READ 19
#define VQRVFY_FAILURE_PROVIDER_NOT_FOUND 20       /* the FTP ID is not in the FEIN table */
#define VQRVFY_FAILURE_COUNTS_DIFFER 21            /* the trailers' count against the records */
#define VQRVFY_FAILURE_SETTINGS_TOO_SHORT 22       /* FTPQDA.CFG is less than one record */
#define VQRVFY_FAILURE_DATA_FILE_IS_RUN_FILE 23    /* the data file is one the run replaces */
#define VQRVFY_FAILURE_ANOTHER_CALL_RUNNING 24     /* a refused call's (never the last) */
#define VQRVFY_FAILURE_OUT_OF_MEMORY 25            /* the call could not finish */

/* The file or folder a failure concerns. */
#define VQRVFY_FILE_NONE 0
#define VQRVFY_FILE_TRANSFER 1        /* the transfer file that TransferControl names */
#define VQRVFY_FILE_RESULT 2          /* the result file that TransferControl names */
#define VQRVFY_FILE_UPLOAD 3          /* UPLOAD/ZELKIFTP.TRN, or the folder UPLOAD */
#define VQRVFY_FILE_SETTINGS 4        /* FTPQDA.CFG */
#define VQRVFY_FILE_FEIN_TABLE 5      /* FEINTBL.FLE */
#define VQRVFY_FILE_LOCK 6            /* VQRVFY.LCK */
#define VQRVFY_FILE_WORKING_FOLDER 7  /* the current directory */

/* FtpOpenSession flags. */
#define VQRVFY_FTP_REQUIRE_TLS 1u    /* ftp:// only: demand AUTH TLS before login */

/* The module's run: verifies the data file that TransferControl names. */
VQRVFY_EXPORT void VQRVFY_CALL VQRVFY(void *transferControl, void *hostStatus,
                                      void *reportText);

/* Dialog glue: shows a panel from its four areas (block, definition, work,
 * data). An event code of -8010 in the block ends the process. */
VQRVFY_EXPORT void VQRVFY_CALL GS(void *panelBlock, void *panelDefinition,
                                  void *panelWork, void *panelData);
/* The dialog layer's entry for outside callers, kept for hosts that call
 * it: it accepts its seven addresses and ignores them (this library's
 * dialog layer has nothing behind it). */
VQRVFY_EXPORT void VQRVFY_CALL GSWINAPI(void *a1, void *a2, void *a3, void *a4,
                                        void *a5, void *a6, void *a7);

/* FTP sessions, for hosts. url is ftp://host[:port]/[dir/],
 * ftps://host[:port]/[dir/] or file:///absolute/dir/ (on Windows
 * file:///C:/dir/). user and password may
 * be empty or NULL. Returns a handle of 1 or more for
 * TransferControl.FtpSession, or -1 when the URL is not of those forms or
 * when the URL, user or password holds a control character (a byte below
 * 0x20, or 0x7F), which would end an FTP command early. Opening does not
 * connect; failures show at the first fetch. An ftp:// session uses TLS
 * (AUTH TLS) whenever the server offers it, so a password never travels in
 * the clear to a server that could have encrypted it; with
 * VQRVFY_FTP_REQUIRE_TLS it demands TLS. A FEIN table larger than 32 MiB is
 * refused. */
VQRVFY_EXPORT int32_t VQRVFY_CALL FtpOpenSession(const char *url,
                                                 const char *user,
                                                 const char *password,
                                                 uint32_t flags);
VQRVFY_EXPORT void VQRVFY_CALL FtpCloseSession(int32_t session);

/* How the session's last FEIN table fetch logged in, as bits: the login
 * went over TLS; or the server refused AUTH TLS and the password was sent
 * in the clear (only where a password was given; the Windows build's FTP
 * client has no TLS, so there every password goes in the clear). 0 before
 * a fetch has logged in, or for a file:// session; -1 when the session is
 * not open. */
#define VQRVFY_FTP_LOGIN_TLS 1
#define VQRVFY_FTP_LOGIN_PASSWORD_IN_CLEAR 2
VQRVFY_EXPORT int32_t VQRVFY_CALL FtpSessionLogin(int32_t session);

/* A host's own dialogs. From the next call on, every GS call of this process
 * goes to the handler (on the host's thread, once per GS call), plus one
 * FETCH notice as the FEIN table fetch starts, instead of the display that
 * VQRVFY_DISPLAY picks; NULL goes back to that display. The handler returns
 * the event code that GS would have received: 0, or -8010 to end the
 * process at once with exit status 3, as GS does (any other value counts as
 * 0). Strings are NUL-terminated, hold the module's bytes as they are
 * (control characters included: escape them before showing them on a
 * terminal), and are valid only during the handler's call. The FETCH notice
 * has mode 0, a title, the server (scheme://host[:port]/dir/, or
 * file:///dir/) in message and the other fields NULL; it is no GS call and
 * never reaches the record: display. The handler may call
 * VqrvfySetDialogHandler, but not VQRVFY or GS. */
typedef struct VqrvfyDialog {
  uint32_t size;        /* sizeof(VqrvfyDialog): fields are only ever added at the end */
  const char *panel;    /* "TRANSDLG", "FTPERROR", another panel's name, or the notice "FETCH" */
  int32_t mode;         /* the panel's mode, as the record: line's "mode" */
  const char *title;    /* the window title */
  const char *percent;  /* TRANSDLG: PercentDone's three characters, as computed; else NULL */
  const char *progress; /* TRANSDLG: ProgressLine, trailing spaces removed; else NULL */
  const char *status;   /* TRANSDLG: StatusLine up to its NUL; else NULL */
  const char *message;  /* FTPERROR: ErrorMessage up to its first NUL, trailing spaces
                           removed; FETCH: the server being asked (no user, no password) */
} VqrvfyDialog;
typedef int32_t (VQRVFY_CALL *VqrvfyDialogHandler)(const VqrvfyDialog *dialog, void *context);
VQRVFY_EXPORT void VQRVFY_CALL VqrvfySetDialogHandler(VqrvfyDialogHandler handler,
                                                      void *context);

/* Shows one dialog, as a handler received it, with the display that
 * VQRVFY_DISPLAY picks (the one GS uses when no handler is registered),
 * record: lines included: for a handler that keeps the module's own dialogs
 * while it looks at them (to log the messages, say). Call it from inside
 * the handler with the dialog it was given. Returns the event code, as the
 * handler would. */
VQRVFY_EXPORT int32_t VQRVFY_CALL VqrvfyShowDialog(const VqrvfyDialog *dialog);

/* For a host's signal handler (async-signal-safe): takes the progress that
 * the tty display has drawn in place off the terminal, shows the cursor and
 * keeps that display from drawing again. Returns 1 when it erased a
 * progress block (the cursor is then at the start of a line), else 0. */
VQRVFY_EXPORT int32_t VQRVFY_CALL VqrvfyRestoreTerminal(void);

/* For a host's signal handler (async-signal-safe) that ends the process in
 * the middle of a VQRVFY call: removes the temporary files the call is
 * writing (UPLOAD/ZELKIFTP.TRN.tmp-..., the FEIN table's, the settings
 * rewrite's), which a killed run would leave until the next transfer run
 * in the folder. The real names are not touched. Call it only when the
 * process is about to end. Returns how many files it removed. */
VQRVFY_EXPORT int32_t VQRVFY_CALL VqrvfyDiscardTemporaries(void);

/* The library's version, "MAJOR.MINOR.PATCH". */
VQRVFY_EXPORT const char *VQRVFY_CALL VqrvfyVersion(void);

/* The last run's failure, as a value: which failure it was, the file it
 * concerns, the file status, the record, what the system said and the
 * message as shown, for a host that acts on a failure or logs it without
 * reading the message's words.
 * It is the process's: the failure of the last VQRVFY call that ran,
 * whichever thread made it. A call that ends ' ' or 'U' leaves
 * VQRVFY_FAILURE_NONE; a call refused because another was running (see
 * Conventions) and a call with a NULL block never run, and leave it as it
 * was, so the failure of the call that did run is not lost. During a call
 * (from the dialog handler, say) it is still the previous call's. A host
 * that calls from several threads tells which call it describes only by
 * ordering its calls itself.
 * The host sets size to sizeof(VqrvfyFailure); the library fills the
 * fields it knows, writes nothing past size bytes, and sets size to the
 * bytes it filled (a host built with a later, longer struct sees which
 * fields this library left alone). Returns the failure's number
 * (VQRVFY_FAILURE_NONE, 0, when the last call did not fail or none has
 * run), or -1 when out is NULL or out->size is smaller than this first form
 * of the struct (nothing is written then). Not for signal handlers. */
#define VQRVFY_FAILURE_REASON_SIZE 256
#define VQRVFY_FAILURE_MESSAGE_SIZE 2048
typedef struct VqrvfyFailure {
  uint32_t size;    /* sizeof(VqrvfyFailure): fields are only ever added at the end */
  int32_t failure;  /* VQRVFY_FAILURE_...: which failure; 0: the run did not fail */
  int32_t file;     /* VQRVFY_FILE_...: the file or folder it concerns */
  uint32_t record;  /* the record that could not be read (from 1, as the file holds
                       it); 0 where no read failed */
  char status[4];   /* the file status the failed operation left, two characters and a
                       NUL ("35", "92", "04", "34", ...); "00" where none failed */
  char reason[VQRVFY_FAILURE_REASON_SIZE];   /* what the system said: the OS's text for
                       the error that failed the open, read, write, close or rename
                       (strerror's, or Windows' message), or the lock file's open; ""
                       where it said nothing. NUL-terminated, cut to fit */
  char message[VQRVFY_FAILURE_MESSAGE_SIZE]; /* the error dialog's message as shown,
                       as VqrvfyDialog.message has it; "" where the run failed without
                       a dialog (a result file's counts, memory). NUL-terminated */
} VqrvfyFailure;
VQRVFY_EXPORT int32_t VQRVFY_CALL VqrvfyLastFailure(VqrvfyFailure *out);

/* Holding the working folder. A host that must keep the current directory
 * to itself past a VQRVFY call (to read or send the upload file before
 * another run can replace it) takes the folder's lock with VqrvfyHoldFolder
 * before the call and gives it back with VqrvfyReleaseFolder after it. While
 * this process holds the folder, its own transfer runs there go ahead and
 * other processes' are refused. The hold ends with VqrvfyReleaseFolder, a
 * hold on another folder, or the end of the process.
 * Returns VQRVFY_HOLD_OK, VQRVFY_HOLD_BUSY (another process holds the
 * folder: try again later) or VQRVFY_HOLD_FAILED (the lock file cannot be
 * opened). Not for two threads at once. */
#define VQRVFY_HOLD_OK 0
#define VQRVFY_HOLD_BUSY 1
#define VQRVFY_HOLD_FAILED (-1)
VQRVFY_EXPORT int32_t VQRVFY_CALL VqrvfyHoldFolder(void);
VQRVFY_EXPORT void VQRVFY_CALL VqrvfyReleaseFolder(void);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VQRVFY_H_ */
