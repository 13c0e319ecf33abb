/* kit_host: a host built from a Windows kit alone: the kit's vqrvfy.h and
 * one of its import libraries, linked the way integrators link (vqrvfy.lib
 * with Microsoft's linker, libvqrvfy.dll.a with MinGW), so that the loader
 * finds every entry by the name the import library gave it. On 32-bit
 * Windows each call goes through the stdcall import (_VQRVFY@12 and so on).
 *
 * It has no C runtime (kernel32 only, entry mainCRTStartup), so that the same
 * source links with either tool chain. Run in a folder that holds
 * SUBMISSION.TRN, FTPQDA.CFG and FEIN/, it verifies SUBMISSION.TRN with the
 * FEIN table from a file:// session on FEIN/ and prints "ok WHAT" or
 * "FAIL WHAT: why" per check, then "N passed, N failed". KIT_HOST_VERSION
 * names the kit's version. Exit status 0 when every check passed.
 */
#include "vqrvfy.h"

/* The kernel32 entries used, declared here: a kit brings no windows.h. */
#define KERNEL32(type) __declspec(dllimport) type __stdcall
typedef void *Handle;
KERNEL32(Handle) GetStdHandle(unsigned long which);
KERNEL32(int) WriteFile(Handle file, const void *bytes, unsigned long count,
                        unsigned long *written, void *overlapped);
KERNEL32(void) ExitProcess(unsigned int status);
KERNEL32(unsigned long) GetCurrentDirectoryA(unsigned long size, char *folder);
KERNEL32(unsigned long) GetEnvironmentVariableA(const char *name, char *value,
                                                unsigned long size);
KERNEL32(unsigned long) GetFileAttributesA(const char *path);
KERNEL32(Handle) CreateFileA(const char *path, unsigned long access,
                             unsigned long share, void *security,
                             unsigned long disposition, unsigned long flags,
                             Handle model);
KERNEL32(unsigned long) GetFileSize(Handle file, unsigned long *high);
KERNEL32(int) CloseHandle(Handle file);
typedef int(__stdcall *ProcAddress)(void);
KERNEL32(Handle) GetModuleHandleA(const char *name);
KERNEL32(ProcAddress) GetProcAddress(Handle module, const char *name);
KERNEL32(int) lstrlenA(const char *text);
KERNEL32(char *) lstrcatA(char *text, const char *more);

#define STD_OUTPUT (unsigned long)-11
#define NO_ATTRIBUTES 0xFFFFFFFFul
#define DIRECTORY_ATTRIBUTE 0x10ul

/* Static, not on the stack: a frame over 4 KiB would need the C runtime's
 * stack probe. */
static unsigned char transfer[VQRVFY_TRANSFER_CONTROL_SIZE];
static unsigned char host_status[VQRVFY_HOST_STATUS_SIZE];
static char report[VQRVFY_REPORT_TEXT_SIZE];
static char url[400];
static int passed;
static int failed;

static void say(const char *text) {
  unsigned long written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT), text, (unsigned long)lstrlenA(text),
            &written, 0);
}

static void check(int ok, const char *what, const char *detail) {
  say(ok ? "ok   " : "FAIL ");
  say(what);
  if (detail != 0) {
    say(": ");
    say(detail);
  }
  say("\n");
  if (ok) {
    passed++;
  } else {
    failed++;
  }
}

static int same_text(const char *a, const char *b) {
  while (*a != '\0' && *a == *b) {
    a++;
    b++;
  }
  return *a == *b;
}

/* VALUE as DIGITS decimal digits with leading zeros, NUL-terminated. */
static void decimal(unsigned long value, char *out, int digits) {
  out[digits] = '\0';
  while (digits-- > 0) {
    out[digits] = (char)('0' + value % 10);
    value /= 10;
  }
}

/* Copies TEXT into the field at OFFSET of TransferControl, with its NUL. */
static void put_field(int offset, const char *text) {
  int i = 0;
  do {
    transfer[offset + i] = (unsigned char)text[i];
  } while (text[i++] != '\0');
}

/* Every entry of vqrvfy.h, as the import table gives it: the executable
 * imports each one. Each must be the DLL's own entry of that name (Windows
 * refuses to start a program whose import is not found; Wine puts in a
 * stub instead). */
typedef void (*Entry)(void);
static const char *const entry_names[] = {
    "VQRVFY", "GS", "GSWINAPI", "FtpOpenSession", "FtpCloseSession",
    "VqrvfySetDialogHandler", "VqrvfyShowDialog", "VqrvfyRestoreTerminal",
    "VqrvfyVersion", "VqrvfyHoldFolder", "VqrvfyReleaseFolder",
    "VqrvfyDiscardTemporaries", "FtpSessionLogin", "VqrvfyLastFailure"};
#define ENTRY_COUNT (int)(sizeof entry_names / sizeof entry_names[0])
static Entry entries[ENTRY_COUNT];

static void check_entries(void) {
  static char wrong[300];
  Handle module = GetModuleHandleA("vqrvfy.dll");
  int i;
  entries[0] = (Entry)VQRVFY;
  entries[1] = (Entry)GS;
  entries[2] = (Entry)GSWINAPI;
  entries[3] = (Entry)FtpOpenSession;
  entries[4] = (Entry)FtpCloseSession;
  entries[5] = (Entry)VqrvfySetDialogHandler;
  entries[6] = (Entry)VqrvfyShowDialog;
  entries[7] = (Entry)VqrvfyRestoreTerminal;
  entries[8] = (Entry)VqrvfyVersion;
  entries[9] = (Entry)VqrvfyHoldFolder;
  entries[10] = (Entry)VqrvfyReleaseFolder;
  entries[11] = (Entry)VqrvfyDiscardTemporaries;
  entries[12] = (Entry)FtpSessionLogin;
  entries[13] = (Entry)VqrvfyLastFailure;
  wrong[0] = '\0';
  for (i = 0; i < ENTRY_COUNT; i++) {
    if (module == 0 || entries[i] != (Entry)GetProcAddress(module, entry_names[i])) {
      if (wrong[0] != '\0') lstrcatA(wrong, " ");
      lstrcatA(wrong, entry_names[i]);
    }
  }
  check(wrong[0] == '\0',
        "each of the 14 entries imported is vqrvfy.dll's export of that name",
        wrong[0] == '\0' ? 0 : wrong);
}

static void check_version(void) {
  static char expected[64];
  const char *version = VqrvfyVersion();
  unsigned long length =
      GetEnvironmentVariableA("KIT_HOST_VERSION", expected, sizeof expected);
  if (length == 0 || length >= sizeof expected) {
    check(0, "KIT_HOST_VERSION names the kit's version", "not set");
    return;
  }
  check(version != 0 && same_text(version, expected),
        "VqrvfyVersion() is the kit's version", version);
}

/* SUBMISSION.TRN's size in bytes, or -1 when it cannot be read. */
static long submission_size(void) {
  unsigned long size;
  Handle file = CreateFileA("SUBMISSION.TRN", 0x80000000ul /* GENERIC_READ */,
                            1 /* FILE_SHARE_READ */, 0, 3 /* OPEN_EXISTING */,
                            0x80 /* FILE_ATTRIBUTE_NORMAL */, 0);
  if (file == (Handle)(intptr_t)-1) return -1;
  size = GetFileSize(file, 0);
  CloseHandle(file);
  return size > 99999999ul ? -1 : (long)size;
}

/* A file:// session on the folder FEIN of the current folder
 * (file:///C:/WORK/FEIN/). Returns the handle, or -1. */
static int32_t open_fein_session(void) {
  static char folder[260];
  char *c;
  unsigned long length = GetCurrentDirectoryA(sizeof folder, folder);
  if (length == 0 || length >= sizeof folder) {
    check(0, "the current folder is known", 0);
    return -1;
  }
  url[0] = '\0';
  lstrcatA(url, "file:///");
  lstrcatA(url, folder);
  lstrcatA(url, "/FEIN/");
  for (c = url; *c != '\0'; c++) {
    if (*c == '\\') *c = '/';
  }
  return FtpOpenSession(url, "", "", 0);
}

/* TransferControl for SUBMISSION.TRN in the current folder, a transfer file
 * of FileType '1' with SESSION; every other byte stays zero. */
static void fill_transfer(long size, int32_t session) {
  char digits[9];
  uint32_t handle = (uint32_t)session;
  int i;
  transfer[VQRVFY_TC_MODE] = '1';
  transfer[VQRVFY_TC_FILE_TYPE] = '1';
  put_field(VQRVFY_TC_FOLDER, ".");
  put_field(VQRVFY_TC_FILE_NAME, "SUBMISSION.TRN");
  decimal((unsigned long)size, digits, 8);
  for (i = 0; i < 8; i++) transfer[VQRVFY_TC_FILE_SIZE + i] = (unsigned char)digits[i];
  /* Little-endian and unaligned: byte by byte. */
  for (i = 0; i < 4; i++) {
    transfer[VQRVFY_TC_FTP_SESSION + i] = (unsigned char)(handle >> (8 * i));
  }
}

static void check_upload(void) {
  static char result[2];
  unsigned long attributes = GetFileAttributesA("UPLOAD\\ZELKIFTP.TRN");
  result[0] = (char)transfer[VQRVFY_TC_RESULT_CODE];
  check(result[0] == 'U', "VQRVFY (mode '1', FileType '1') ends in 'U'", result);
  if (result[0] != 'U') say(report);
  check(same_text((const char *)transfer + VQRVFY_TC_FILE_NAME, "ZELKIFTP.TRN"),
        "FileName names ZELKIFTP.TRN", 0);
  check(attributes != NO_ATTRIBUTES && (attributes & DIRECTORY_ATTRIBUTE) == 0,
        "UPLOAD\\ZELKIFTP.TRN is there", 0);
}

/* No C runtime: this is the entry point both linkers pick for a console
 * program. */
void mainCRTStartup(void) {
  static char count[12];
  long size = submission_size();
  int32_t session;
  check_entries();
  check_version();
  check(size > 0, "SUBMISSION.TRN is there", 0);
  session = open_fein_session();
  check(session >= 1, "FtpOpenSession opens a file:// session on FEIN", url);
  if (size > 0 && session >= 1) {
    fill_transfer(size, session);
    VQRVFY(transfer, host_status, report);
    FtpCloseSession(session);
    check_upload();
  }
  decimal((unsigned long)passed, count, 1);
  say(count);
  say(" passed, ");
  decimal((unsigned long)failed, count, 1);
  say(count);
  say(" failed\n");
  ExitProcess(failed == 0 && passed > 0 ? 0 : 1);
}
