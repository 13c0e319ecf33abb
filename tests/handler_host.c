/* handler_host: a host in C that draws its own dialogs. It registers a
 * handler with VqrvfySetDialogHandler and checks, on real runs in scratch
 * folders below $TMPDIR, what the handler is given and what it may answer:
 * the FETCH notice before the first refresh, one TRANSDLG per refresh with
 * the fields the record: display writes, the error dialog's exact message,
 * the exported GS, the return to VQRVFY_DISPLAY once unregistered, and -8010
 * ending the process with status 3. Prints "ok NAME" or "FAIL NAME: why"
 * per check; exit status 0 when all passed. */
#define _POSIX_C_SOURCE 200809L

#include <errno.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "vqrvfy.h"

#ifndef VQRVFY_EXPECTED_VERSION
#error "VQRVFY_EXPECTED_VERSION must come from the build"
#endif

/* ---- checks */

static int failures;
static const char *scenario = "";

static void Check(int ok, const char *format, ...) {
  if (ok) return;
  va_list args;
  va_start(args, format);
  printf("FAIL %s: ", scenario);
  vprintf(format, args);
  printf("\n");
  va_end(args);
  ++failures;
}

static const char *OrNull(const char *s) { return s ? s : "(null)"; }

/* ---- what the handler saw */

#define MAX_SEEN 64

typedef struct Seen {
  char *panel, *title, *percent, *progress, *status, *message;
  int32_t mode;
} Seen;

typedef struct Log {
  Seen seen[MAX_SEEN];
  int count;
  int calls; /* every call, past MAX_SEEN too */
  const char *end_on; /* answer -8010 to the first dialog of this panel */
  pthread_t host_thread;
} Log;

static Log the_log;

static char *Copy(const char *s) {
  if (s == NULL) return NULL;
  size_t n = strlen(s) + 1;
  char *out = malloc(n);
  if (out == NULL) abort();
  memcpy(out, s, n);
  return out;
}

static void Forget(Log *log) {
  for (int i = 0; i < log->count; ++i) {
    Seen *s = &log->seen[i];
    free(s->panel);
    free(s->title);
    free(s->percent);
    free(s->progress);
    free(s->status);
    free(s->message);
  }
  log->count = 0;
  log->calls = 0;
  log->end_on = NULL;
}

static int32_t VQRVFY_CALL Handler(const VqrvfyDialog *d, void *context) {
  Log *log = context;
  Check(log == &the_log, "the handler's context is %p, not the one registered",
        context);
  if (log != &the_log) log = &the_log;
  ++log->calls;
  Check(pthread_equal(pthread_self(), log->host_thread),
        "the handler ran on another thread");
  Check(d->size == sizeof(VqrvfyDialog), "size %u, not %u", (unsigned)d->size,
        (unsigned)sizeof(VqrvfyDialog));
  if (log->count < MAX_SEEN) {
    Seen *s = &log->seen[log->count++];
    s->panel = Copy(d->panel);
    s->title = Copy(d->title);
    s->percent = Copy(d->percent);
    s->progress = Copy(d->progress);
    s->status = Copy(d->status);
    s->message = Copy(d->message);
    s->mode = d->mode;
  }
  if (log->end_on && d->panel && strcmp(d->panel, log->end_on) == 0) {
    return -8010;
  }
  return 0;
}

/* ---- files */

static void WriteFile(const char *path, const char *bytes, size_t n) {
  FILE *f = fopen(path, "wb");
  if (f == NULL || fwrite(bytes, 1, n, f) != n || fclose(f) != 0) {
    printf("FAIL setup: cannot write %s: %s\n", path, strerror(errno));
    exit(1);
  }
}

/* The whole file, NUL-terminated; "" when it is missing. */
static char *ReadFile(const char *path) {
  FILE *f = fopen(path, "rb");
  if (f == NULL) return Copy("");
  size_t size = 0, cap = 4096;
  char *buf = malloc(cap);
  if (buf == NULL) abort();
  size_t got;
  while ((got = fread(buf + size, 1, cap - size - 1, f)) > 0) {
    size += got;
    if (cap - size - 1 == 0) {
      cap *= 2;
      buf = realloc(buf, cap);
      if (buf == NULL) abort();
    }
  }
  fclose(f);
  buf[size] = '\0';
  return buf;
}

static int Exists(const char *path) {
  struct stat st;
  return lstat(path, &st) == 0;
}

/* ---- what the module reads */

static const char kFeinTable[] =
    "OTHER001 111111111 01\r\nPROV0001 123456789 07\r\n";
static const char kRemoteTable[] = "FEIN/'QDA.PZELKVQR.CLNC'";

/* The provider's settings: FTP ID (2265,8), header texts (2281,40) and
 * (2321,40), FEIN (2400,9), suffix (2409,2), header code (2411,9). */
static void WriteSettings(void) {
  char s[2721];
  memset(s, '.', sizeof s);
  memcpy(s, "TRANSFER FILE                 ", 30);
  memcpy(s + 2265, "PROV0001", 8);
  memcpy(s + 2281, "HEADER TEXT ONE                         ", 40);
  memcpy(s + 2321, "HEADER TEXT TWO                         ", 40);
  memcpy(s + 2400, "00000000000HCODE0001", 20);
  WriteFile("FTPQDA.CFG", s, sizeof s);
}

/* A header, `data` data records and a trailer counting them all, each of
 * 248 characters and CR LF. */
#define DATA_RECORDS 35
#define RECORD_LINE 250

static void WriteTransferFile(int data) {
  size_t n = (size_t)(data + 2) * RECORD_LINE;
  char *buf = malloc(n);
  if (buf == NULL) abort();
  for (int i = 0; i < data + 2; ++i) {
    char *r = buf + (size_t)i * RECORD_LINE;
    memset(r, i == 0 ? 'h' : i == data + 1 ? 't' : 'd', 248);
    if (i == 0) {
      r[13] = 'H';
    } else if (i == data + 1) {
      char count[16];
      snprintf(count, sizeof count, "%08d", data + 2);
      r[13] = 'T';
      memcpy(r + 14, count, 8);
    } else {
      char head[16];
      snprintf(head, sizeof head, "DATA%09d", i);
      memcpy(r, head, 13);
      r[13] = 'D';
    }
    r[248] = '\r';
    r[249] = '\n';
  }
  WriteFile("in.dat", buf, n);
  free(buf);
}

/* ---- runs */

static char base[256];
static char folder[512];

/* A fresh folder below the base, made current, with the settings, the
 * FEIN table folder and the record display writing gs.jsonl there. */
static void EnterFolder(const char *name) {
  scenario = name;
  snprintf(folder, sizeof folder, "%s/%s", base, name);
  if (mkdir(folder, 0700) != 0 || chdir(folder) != 0 || mkdir("FEIN", 0700) != 0) {
    printf("FAIL setup: %s: %s\n", folder, strerror(errno));
    exit(1);
  }
  WriteSettings();
  WriteFile(kRemoteTable, kFeinTable, strlen(kFeinTable));
  char display[600];
  snprintf(display, sizeof display, "record:%s/gs.jsonl", folder);
  setenv("VQRVFY_DISPLAY", display, 1);
  setenv("VQRVFY_PAUSE_MS", "0", 1);
}

typedef struct Blocks {
  unsigned char tc[VQRVFY_TRANSFER_CONTROL_SIZE];
  unsigned char hs[VQRVFY_HOST_STATUS_SIZE];
  char report[VQRVFY_REPORT_TEXT_SIZE];
} Blocks;

/* Verifies in.dat of `records` lines over a session on `url` with the
 * blocks b, blank but for what the host asks; returns the result code. */
static char RunTransferIn(Blocks *b, const char *url, const char *user,
                          const char *password, int records) {
  memset(b, ' ', sizeof *b);
  b->report[0] = '\0';
  b->tc[VQRVFY_TC_MODE] = '1';
  b->tc[VQRVFY_TC_FILE_TYPE] = '1';
  snprintf((char *)b->tc + VQRVFY_TC_FOLDER, 100, "%.99s", folder);
  snprintf((char *)b->tc + VQRVFY_TC_FILE_NAME, 20, "%s", "in.dat");
  char size[16];
  snprintf(size, sizeof size, "%08d", records * RECORD_LINE);
  memcpy(b->tc + VQRVFY_TC_FILE_SIZE, size, 8);
  int32_t session = FtpOpenSession(url, user, password, 0);
  Check(session >= 1, "FtpOpenSession(%s) gave %d", url, (int)session);
  unsigned char le[4] = {(unsigned char)session, (unsigned char)(session >> 8),
                         (unsigned char)(session >> 16),
                         (unsigned char)(session >> 24)};
  memcpy(b->tc + VQRVFY_TC_FTP_SESSION, le, 4);
  VQRVFY(b->tc, b->hs, b->report);
  FtpCloseSession(session);
  return (char)b->tc[VQRVFY_TC_RESULT_CODE];
}

static char RunTransfer(const char *url, const char *user, const char *password,
                        int records) {
  Blocks b;
  return RunTransferIn(&b, url, user, password, records);
}

static void FeinUrl(char *out, size_t n) { snprintf(out, n, "file://%s/FEIN/", folder); }

/* ---- the record: line of a dialog the handler saw, for comparison */

static void AppendJson(char **out, size_t *len, const char *s) {
  size_t need = *len + strlen(s) * 6 + 3;
  *out = realloc(*out, need + 1);
  if (*out == NULL) abort();
  char *p = *out + *len;
  *p++ = '"';
  for (const unsigned char *c = (const unsigned char *)s; *c; ++c) {
    if (*c == '"' || *c == '\\') {
      *p++ = '\\';
      *p++ = (char)*c;
    } else if (*c == '\r') {
      p += sprintf(p, "\\r");
    } else if (*c == '\n') {
      p += sprintf(p, "\\n");
    } else if (*c < 0x20 || *c >= 0x7F) {
      p += sprintf(p, "\\u%04X", *c);
    } else {
      *p++ = (char)*c;
    }
  }
  *p++ = '"';
  *p = '\0';
  *len = (size_t)(p - *out);
}

static void AppendRaw(char **out, size_t *len, const char *s) {
  size_t n = strlen(s);
  *out = realloc(*out, *len + n + 1);
  if (*out == NULL) abort();
  memcpy(*out + *len, s, n + 1);
  *len += n;
}

static void AppendKey(char **out, size_t *len, const char *key, const char *value) {
  if (value == NULL) return;
  AppendRaw(out, len, ",\"");
  AppendRaw(out, len, key);
  AppendRaw(out, len, "\":");
  AppendJson(out, len, value);
}

/* The lines the record: display would have written for the dialogs seen,
 * FETCH notices left out as it leaves them out. */
static char *AsRecordLines(const Log *log) {
  char *out = Copy("");
  size_t len = 0;
  for (int i = 0; i < log->count; ++i) {
    const Seen *s = &log->seen[i];
    if (strcmp(s->panel, "FETCH") == 0) continue;
    char mode[32];
    AppendRaw(&out, &len, "{\"panel\":");
    AppendJson(&out, &len, s->panel);
    snprintf(mode, sizeof mode, ",\"mode\":%d", (int)s->mode);
    AppendRaw(&out, &len, mode);
    if (s->percent || s->message) AppendKey(&out, &len, "title", s->title);
    AppendKey(&out, &len, "percent", s->percent);
    AppendKey(&out, &len, "progress", s->progress);
    AppendKey(&out, &len, "status", s->status);
    AppendKey(&out, &len, "message", s->message);
    AppendRaw(&out, &len, "}\n");
  }
  return out;
}

static int CountPanel(const Log *log, const char *panel) {
  int n = 0;
  for (int i = 0; i < log->count; ++i) n += strcmp(log->seen[i].panel, panel) == 0;
  return n;
}

/* ---- scenarios */

/* A run that ends with 'U': the FETCH notice first, naming the folder
 * session, then only refreshes, each with TRANSDLG's fields; nothing
 * reaches the record: display. Then, unregistered, the same run again: the
 * record: display writes exactly what the handler saw, and no FETCH. */
static void RefreshesAndReturnToTheDisplay(void) {
  EnterFolder("refreshes");
  WriteTransferFile(DATA_RECORDS);
  char url[600];
  FeinUrl(url, sizeof url);
  VqrvfySetDialogHandler(Handler, &the_log);
  char result = RunTransfer(url, "", "", DATA_RECORDS + 2);
  Check(result == 'U', "result code '%c'", result);
  Check(the_log.count >= 2, "%d dialogs seen", the_log.count);
  if (the_log.count >= 2) {
    const Seen *f = &the_log.seen[0];
    Check(strcmp(f->panel, "FETCH") == 0, "the first dialog is %s, not FETCH", f->panel);
    Check(f->message && strcmp(f->message, url) == 0, "FETCH names %s, not %s",
          OrNull(f->message), url);
    Check(f->mode == 0 && f->title && strcmp(f->title, "Fetching the FEIN table") == 0,
          "FETCH mode %d title %s", (int)f->mode, OrNull(f->title));
    Check(!f->percent && !f->progress && !f->status,
          "FETCH has TRANSDLG's fields");
  }
  for (int i = 1; i < the_log.count; ++i) {
    const Seen *s = &the_log.seen[i];
    Check(strcmp(s->panel, "TRANSDLG") == 0, "dialog %d is %s", i + 1, s->panel);
    Check(s->mode == 1 && s->title && strcmp(s->title, "File Verification") == 0,
          "dialog %d: mode %d title %s", i + 1, (int)s->mode, OrNull(s->title));
    Check(s->percent && strlen(s->percent) == 3 && s->progress && s->status &&
              !s->message,
          "dialog %d: percent %s progress %s status %s message %s", i + 1,
          OrNull(s->percent), OrNull(s->progress), OrNull(s->status),
          OrNull(s->message));
  }
  /* A refresh every tenth record and one as the run ends. */
  int refreshes = (DATA_RECORDS + 2) / 10 + 1;
  Check(CountPanel(&the_log, "TRANSDLG") == refreshes, "%d refreshes seen, not %d",
        CountPanel(&the_log, "TRANSDLG"), refreshes);
  if (the_log.count >= 1) {
    const Seen *last = &the_log.seen[the_log.count - 1];
    Check(last->status &&
              strcmp(last->status, "Verifying: Processing record -         37") == 0,
          "last status %s", OrNull(last->status));
  }
  char *record = ReadFile("gs.jsonl");
  Check(record[0] == '\0', "the record: display got lines: %s", record);
  free(record);

  VqrvfySetDialogHandler(NULL, &the_log);
  int calls = the_log.calls;
  result = RunTransfer(url, "", "", DATA_RECORDS + 2);
  Check(result == 'U', "result code '%c' once unregistered", result);
  Check(the_log.calls == calls, "the handler was called %d times once unregistered",
        the_log.calls - calls);
  record = ReadFile("gs.jsonl");
  char *expected = AsRecordLines(&the_log);
  Check(strcmp(record, expected) == 0,
        "the record: display wrote\n%s\n  the handler saw\n%s", record, expected);
  Check(strstr(record, "FETCH") == NULL, "FETCH reached the record: display");
  free(expected);
  free(record);
  Forget(&the_log);
}

/* A handler that looks at each dialog and hands it back to the module's
 * own display: the record: display writes exactly what it would have
 * written without a handler, and never the FETCH notice. */
static int32_t VQRVFY_CALL Forwarder(const VqrvfyDialog *d, void *context) {
  Handler(d, context);
  return VqrvfyShowDialog(d);
}

static void ForwardedToTheDisplay(void) {
  EnterFolder("forwarded");
  WriteTransferFile(DATA_RECORDS);
  char url[600];
  FeinUrl(url, sizeof url);
  VqrvfySetDialogHandler(Forwarder, &the_log);
  char result = RunTransfer(url, "", "", DATA_RECORDS + 2);
  Check(result == 'U', "result code '%c'", result);
  WriteFile("in.dat", "", 0); /* an empty file: an error dialog too */
  result = RunTransfer(url, "", "", 0);
  Check(result == 'E', "result code '%c' for an empty file", result);
  VqrvfySetDialogHandler(NULL, NULL);
  Check(CountPanel(&the_log, "FTPERROR") == 1, "%d error dialogs seen",
        CountPanel(&the_log, "FTPERROR"));
  char *record = ReadFile("gs.jsonl");
  char *expected = AsRecordLines(&the_log);
  Check(strcmp(record, expected) == 0,
        "the record: display wrote\n%s\n  the handler saw\n%s", record, expected);
  Check(strstr(record, "FETCH") == NULL, "FETCH reached the record: display");
  Check(VqrvfyShowDialog(NULL) == 0, "a NULL dialog was not ignored");
  free(expected);
  free(record);
  Forget(&the_log);
}

/* An empty transfer file: one FTPERROR with the message, nothing else. */
static void ErrorDialog(void) {
  EnterFolder("error");
  WriteFile("in.dat", "", 0);
  char url[600];
  FeinUrl(url, sizeof url);
  VqrvfySetDialogHandler(Handler, &the_log);
  char result = RunTransfer(url, "", "", 0);
  VqrvfySetDialogHandler(NULL, NULL);
  Check(result == 'E', "result code '%c'", result);
  Check(the_log.count == 1, "%d dialogs seen, not 1", the_log.count);
  if (the_log.count >= 1) {
    const Seen *s = &the_log.seen[0];
    Check(strcmp(s->panel, "FTPERROR") == 0 && s->mode == 0 &&
              s->title && strcmp(s->title, "Error!") == 0,
          "panel %s mode %d title %s", s->panel, (int)s->mode, OrNull(s->title));
    Check(s->message && strcmp(s->message,
                               "VERIFICATION ERROR: EOF upon reading VQR Transfer "
                               "file!\r\n\r\nReturn Code: 10") == 0,
          "message %s", OrNull(s->message));
    Check(!s->percent && !s->progress && !s->status, "FTPERROR has TRANSDLG's fields");
  }
  char *record = ReadFile("gs.jsonl");
  Check(record[0] == '\0', "the record: display got lines: %s", record);
  free(record);
  Forget(&the_log);
}

/* The last failure as a value: asked for with too short a struct or none,
 * nothing is written; after a failed run, its facts and the message the
 * handler was shown; the system's reason where the OS gave one; a later,
 * longer struct filled as far as this library knows it; after a run that
 * passed, 0 in every field. */
static void PrepareFailure(VqrvfyFailure *f) {
  memset(f, 0, sizeof *f);
  f->size = sizeof *f;
}

static void LastFailure(void) {
  EnterFolder("last-failure");
  char url[600];
  FeinUrl(url, sizeof url);
  VqrvfyFailure f;
  Check(VqrvfyLastFailure(NULL) == -1, "a NULL struct was not refused");
  memset(&f, 'x', sizeof f);
  f.size = sizeof f - 1;
  Check(VqrvfyLastFailure(&f) == -1 && f.size == sizeof f - 1 && f.status[0] == 'x',
        "a struct shorter than the first form was written to");

  WriteFile("in.dat", "", 0);
  VqrvfySetDialogHandler(Handler, &the_log);
  char result = RunTransfer(url, "", "", 0);
  VqrvfySetDialogHandler(NULL, NULL);
  PrepareFailure(&f);
  int32_t n = VqrvfyLastFailure(&f);
  Check(result == 'E' && n == VQRVFY_FAILURE_DATA_FILE_EMPTY && f.failure == n &&
            f.file == VQRVFY_FILE_TRANSFER && strcmp(f.status, "10") == 0 && f.record == 1 &&
            f.reason[0] == '\0' && f.size == sizeof f,
        "an empty file: '%c', %d, failure %d, file %d, status %s, record %u, reason %s",
        result, (int)n, (int)f.failure, (int)f.file, f.status, (unsigned)f.record, f.reason);
  Check(the_log.count == 1 && the_log.seen[0].message &&
            strcmp(f.message, the_log.seen[0].message) == 0,
        "message \"%s\", not the one shown", f.message);
  Forget(&the_log);

  remove("in.dat");
  result = RunTransfer(url, "", "", 3);
  PrepareFailure(&f);
  n = VqrvfyLastFailure(&f);
  Check(result == 'E' && n == VQRVFY_FAILURE_DATA_FILE_OPEN_FAILED &&
            f.file == VQRVFY_FILE_TRANSFER && strcmp(f.status, "35") == 0 && f.record == 0 &&
            strcmp(f.reason, strerror(ENOENT)) == 0 &&
            strstr(f.message, "Opening VQR Transfer file!") != NULL,
        "a missing file: '%c', %d, file %d, status %s, record %u, reason \"%s\"", result,
        (int)n, (int)f.file, f.status, (unsigned)f.record, f.reason);

  struct {
    VqrvfyFailure known;
    char later[16];
  } longer;
  memset(&longer, 'x', sizeof longer);
  longer.known.size = sizeof longer;
  n = VqrvfyLastFailure(&longer.known);
  Check(n == VQRVFY_FAILURE_DATA_FILE_OPEN_FAILED && longer.known.size == sizeof(VqrvfyFailure) &&
            longer.later[0] == 'x' && longer.later[15] == 'x',
        "a longer struct: %d, size %u", (int)n, (unsigned)longer.known.size);

  WriteTransferFile(3);
  result = RunTransfer(url, "", "", 5);
  memset(&f, 'x', sizeof f);
  f.size = sizeof f;
  n = VqrvfyLastFailure(&f);
  Check(result == 'U' && n == VQRVFY_FAILURE_NONE && f.failure == 0 &&
            f.file == VQRVFY_FILE_NONE && strcmp(f.status, "00") == 0 && f.record == 0 &&
            f.reason[0] == '\0' && f.message[0] == '\0',
        "after 'U': '%c', %d, file %d, status %.4s, record %u", result, (int)n, (int)f.file,
        f.status, (unsigned)f.record);
}

/* An ftp:// session with a login: the notice names the server alone, and
 * the failed fetch's message holds no password either. Nothing listens on
 * port 1 of the loopback. */
static void ServerWithoutCredentials(void) {
  EnterFolder("credentials");
  WriteTransferFile(3);
  static const char kPassword[] = "Pw-7c1e-not-for-eyes";
  VqrvfySetDialogHandler(Handler, &the_log);
  char result = RunTransfer("ftp://127.0.0.1:1/qda/", "prov", kPassword, 5);
  VqrvfySetDialogHandler(NULL, NULL);
  Check(result == 'E', "result code '%c'", result);
  Check(the_log.count == 2, "%d dialogs seen, not FETCH and FTPERROR", the_log.count);
  if (the_log.count == 2) {
    const Seen *f = &the_log.seen[0], *e = &the_log.seen[1];
    Check(strcmp(f->panel, "FETCH") == 0 && f->message &&
              strcmp(f->message, "ftp://127.0.0.1:1/qda/") == 0,
          "notice %s: %s", f->panel, OrNull(f->message));
    static const char kHead[] =
        "VERIFICATION ERROR: Provider FEIN Table could not be downloaded!\r\n\r\n";
    Check(strcmp(e->panel, "FTPERROR") == 0 && e->message &&
              strncmp(e->message, kHead, strlen(kHead)) == 0,
          "error %s: %s", e->panel, OrNull(e->message));
    for (int i = 0; i < 2; ++i) {
      const char *m = the_log.seen[i].message;
      Check(m && strstr(m, kPassword) == NULL && strstr(m, "prov") == NULL,
            "a credential in %s", OrNull(m));
    }
  }
  Forget(&the_log);
}

/* GS called by the host goes to the handler too, and the handler's answer
 * becomes the event code in the block. */
static void ExportedGs(void) {
  EnterFolder("exported-gs");
  struct Case {
    const char *name; /* 8 characters, blank-padded */
    const char *data;
    size_t data_len, data_size;
    const char *panel, *message;
  } cases[] = {
      {"FTPERROR", "Hello there   \0junk", 19, 2000, "FTPERROR", "Hello there"},
      {"FTPTYPES", "TRANSFER", 8, 180, "FTPTYPES", NULL},
  };
  VqrvfySetDialogHandler(Handler, &the_log);
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    unsigned char block[64], definition[180], work[4];
    char *data = malloc(cases[i].data_size);
    if (data == NULL) abort();
    memset(block, 0, sizeof block);
    memset(definition, 0, sizeof definition);
    memset(work, 0, sizeof work);
    memset(data, ' ', cases[i].data_size);
    memcpy(data, cases[i].data, cases[i].data_len);
    /* Name (0,8), event code (10,2), mode (12,2), title (14,20), data
     * length (34,2). */
    memcpy(block, cases[i].name, 8);
    block[10] = block[11] = 0x55;
    block[12] = 2;
    memcpy(block + 14, "Host Title", 11);
    block[34] = (unsigned char)(cases[i].data_size & 0xFF);
    block[35] = (unsigned char)(cases[i].data_size >> 8);
    GS(block, definition, work, data);
    Check(block[10] == 0 && block[11] == 0, "%s: event code %02X%02X, not 0",
          cases[i].panel, block[11], block[10]);
    free(data);
  }
  VqrvfySetDialogHandler(NULL, NULL);
  Check(the_log.count == 2, "%d dialogs seen, not 2", the_log.count);
  for (int i = 0; i < the_log.count && i < 2; ++i) {
    const Seen *s = &the_log.seen[i];
    Check(strcmp(s->panel, cases[i].panel) == 0 && s->mode == 2 &&
              s->title && strcmp(s->title, "Host Title") == 0,
          "panel %s mode %d title %s", s->panel, (int)s->mode, OrNull(s->title));
    Check(cases[i].message ? s->message && strcmp(s->message, cases[i].message) == 0
                           : s->message == NULL,
          "%s: message %s", s->panel, OrNull(s->message));
    Check(!s->percent && !s->progress && !s->status, "%s has TRANSDLG's fields",
          s->panel);
  }
  char *record = ReadFile("gs.jsonl");
  Check(record[0] == '\0', "the record: display got lines: %s", record);
  free(record);
  Forget(&the_log);
}

/* -8010 from the handler ends the process at once with status 3, whichever
 * dialog it answers; the record: display gets nothing and the run goes no
 * further. */
static void EndProcessAnswer(void) {
  struct Case {
    const char *end_on;
    int empty_file;
    const char *absent; /* a file the run would have made next */
  } cases[] = {
      {"FETCH", 0, "FEINTBL.FLE"},
      {"TRANSDLG", 0, "UPLOAD/ZELKIFTP.TRN"},
      {"FTPERROR", 1, NULL},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    char name[64];
    snprintf(name, sizeof name, "end-on-%s", cases[i].end_on);
    EnterFolder(name);
    if (cases[i].empty_file) {
      WriteFile("in.dat", "", 0);
    } else {
      WriteTransferFile(DATA_RECORDS);
    }
    char url[600];
    FeinUrl(url, sizeof url);
    fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
      the_log.end_on = cases[i].end_on;
      the_log.host_thread = pthread_self();
      VqrvfySetDialogHandler(Handler, &the_log);
      RunTransfer(url, "", "", cases[i].empty_file ? 0 : DATA_RECORDS + 2);
      _exit(100); /* the run came back */
    }
    int status = 0;
    Check(child > 0 && waitpid(child, &status, 0) == child, "fork or wait failed");
    Check(WIFEXITED(status) && WEXITSTATUS(status) == 3,
          "the child ended with status %d (signal %d), not 3",
          WIFEXITED(status) ? WEXITSTATUS(status) : -1,
          WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    char *record = ReadFile("gs.jsonl");
    Check(record[0] == '\0', "the record: display got lines: %s", record);
    free(record);
    if (cases[i].absent) {
      Check(!Exists(cases[i].absent), "%s exists: the run went on",
            cases[i].absent);
    }
  }
}

/* Two calls at once, which hosts must not make: a call from a second
 * thread while the first waits in its FETCH notice, and one from inside
 * the handler itself. Each is refused in its own blocks alone ('E',
 * LogCount 0, the reason after the host's text in ReportText) with no
 * dialog, and leaves the running call's state alone: the first call ends
 * 'U', and ten calls one at a time afterwards all end 'U'. */
typedef struct Overlap {
  pthread_mutex_t lock;
  pthread_cond_t changed;
  int inside;          /* the first call waits in its FETCH notice */
  int second_returned; /* the second thread's call is back */
  int error_dialogs;
  Blocks nested;       /* the call made from inside the handler */
  char nested_result;
  int32_t nested_last; /* the last failure after the nested call's refusal */
  char first_result;
  char url[600];
} Overlap;

static const char kRefusal[] =
    "VERIFICATION ERROR: Another verification is running in this program!\r\n\r\n"
    "Try again when it has finished: the module takes one call at a time.\r\n\r\n"
    "Verification cannot be completed!\r\n";

static int32_t VQRVFY_CALL HoldInFetch(const VqrvfyDialog *d, void *context) {
  Overlap *o = context;
  if (d->panel && strcmp(d->panel, "FTPERROR") == 0) ++o->error_dialogs;
  if (!d->panel || strcmp(d->panel, "FETCH") != 0 || o->inside) return 0;
  o->nested_result = RunTransferIn(&o->nested, o->url, "", "", DATA_RECORDS + 2);
  VqrvfyFailure f;
  PrepareFailure(&f);
  o->nested_last = VqrvfyLastFailure(&f);
  pthread_mutex_lock(&o->lock);
  o->inside = 1;
  pthread_cond_broadcast(&o->changed);
  while (!o->second_returned) pthread_cond_wait(&o->changed, &o->lock);
  pthread_mutex_unlock(&o->lock);
  return 0;
}

static void *FirstCall(void *context) {
  Overlap *o = context;
  o->first_result = RunTransfer(o->url, "", "", DATA_RECORDS + 2);
  return NULL;
}

/* The blocks a refused call left: 'E', LogCount 0, the host's text and
 * then the reason. */
static void CheckRefused(const char *which, char result, const Blocks *b,
                         const char *host_text) {
  Check(result == 'E', "%s: result code '%c'", which, result);
  Check(b->tc[VQRVFY_TC_LOG_COUNT] == 0 && b->tc[VQRVFY_TC_LOG_COUNT + 1] == 0,
        "%s: LogCount %d", which,
        b->tc[VQRVFY_TC_LOG_COUNT] | b->tc[VQRVFY_TC_LOG_COUNT + 1] << 8);
  size_t n = strlen(host_text);
  Check(strncmp(b->report, host_text, n) == 0 && strcmp(b->report + n, kRefusal) == 0,
        "%s: ReportText holds \"%.300s\"", which, b->report);
}

static void OverlappingCalls(void) {
  EnterFolder("overlapping");
  static Overlap o;
  memset(&o, 0, sizeof o);
  pthread_mutex_init(&o.lock, NULL);
  pthread_cond_init(&o.changed, NULL);
  FeinUrl(o.url, sizeof o.url);
  /* A call that failed before: the refused calls must not hide its failure. */
  WriteFile("in.dat", "", 0);
  RunTransfer(o.url, "", "", 0);
  WriteFile("gs.jsonl", "", 0);
  WriteTransferFile(DATA_RECORDS);
  VqrvfySetDialogHandler(HoldInFetch, &o);
  pthread_t first;
  if (pthread_create(&first, NULL, FirstCall, &o) != 0) {
    printf("FAIL setup: pthread_create\n");
    exit(1);
  }
  pthread_mutex_lock(&o.lock);
  while (!o.inside) pthread_cond_wait(&o.changed, &o.lock);
  pthread_mutex_unlock(&o.lock);

  /* The second call: the host's own text and log count in its blocks. */
  Blocks second;
  memset(&second, ' ', sizeof second);
  second.tc[VQRVFY_TC_MODE] = '1';
  second.tc[VQRVFY_TC_FILE_TYPE] = '1';
  snprintf((char *)second.tc + VQRVFY_TC_FOLDER, 100, "%.99s", folder);
  snprintf((char *)second.tc + VQRVFY_TC_FILE_NAME, 20, "%s", "in.dat");
  memcpy(second.tc + VQRVFY_TC_FILE_SIZE, "00009250", 8);
  second.tc[VQRVFY_TC_LOG_COUNT] = 7;
  second.tc[VQRVFY_TC_LOG_COUNT + 1] = 0;
  static const char kHostText[] = "the host's own text\r\n";
  memcpy(second.report, kHostText, sizeof kHostText);
  VQRVFY(second.tc, second.hs, second.report);
  char second_result = (char)second.tc[VQRVFY_TC_RESULT_CODE];
  VqrvfyFailure f;
  PrepareFailure(&f);
  int32_t second_last = VqrvfyLastFailure(&f);

  pthread_mutex_lock(&o.lock);
  o.second_returned = 1;
  pthread_cond_broadcast(&o.changed);
  pthread_mutex_unlock(&o.lock);
  pthread_join(first, NULL);
  VqrvfySetDialogHandler(NULL, NULL);

  CheckRefused("the second thread's call", second_result, &second, kHostText);
  CheckRefused("the call from inside the handler", o.nested_result, &o.nested, "");
  Check(o.error_dialogs == 0, "%d error dialogs shown", o.error_dialogs);
  Check(o.first_result == 'U', "the running call ended '%c'", o.first_result);
  Check(second_last == VQRVFY_FAILURE_DATA_FILE_EMPTY &&
            o.nested_last == VQRVFY_FAILURE_DATA_FILE_EMPTY,
        "the refused calls left last failures %d and %d, not the earlier call's %d",
        (int)second_last, (int)o.nested_last, VQRVFY_FAILURE_DATA_FILE_EMPTY);
  PrepareFailure(&f);
  Check(VqrvfyLastFailure(&f) == VQRVFY_FAILURE_NONE, "after the running call's 'U': %d",
        (int)f.failure);
  for (int i = 1; i <= 10; ++i) {
    char result = RunTransfer(o.url, "", "", DATA_RECORDS + 2);
    Check(result == 'U', "call %d one at a time afterwards ended '%c'", i, result);
  }
  char *record = ReadFile("gs.jsonl");
  Check(strstr(record, "FTPERROR") == NULL, "an error dialog was shown: %.500s",
        strstr(record, "FTPERROR") ? strstr(record, "FTPERROR") : "");
  free(record);
  pthread_cond_destroy(&o.changed);
  pthread_mutex_destroy(&o.lock);
}

static void Version(void) {
  scenario = "version";
  const char *v = VqrvfyVersion();
  Check(v && strcmp(v, VQRVFY_EXPECTED_VERSION) == 0, "VqrvfyVersion() is %s, not %s",
        OrNull(v), VQRVFY_EXPECTED_VERSION);
  unsigned major, minor, patch;
  char tail;
  Check(v && sscanf(v, "%u.%u.%u%c", &major, &minor, &patch, &tail) == 3,
        "%s is not MAJOR.MINOR.PATCH", OrNull(v));
}

static void RemoveTree(const char *path) {
  pid_t child = fork();
  if (child == 0) {
    execlp("rm", "rm", "-rf", path, (char *)NULL);
    _exit(127);
  }
  if (child > 0) waitpid(child, NULL, 0);
}

int main(void) {
  const char *tmp = getenv("TMPDIR");
  snprintf(base, sizeof base, "%s/vqrvfy-handler.XXXXXX", tmp && *tmp ? tmp : "/tmp");
  if (mkdtemp(base) == NULL) {
    printf("FAIL setup: mkdtemp %s: %s\n", base, strerror(errno));
    return 1;
  }
  the_log.host_thread = pthread_self();
  struct {
    const char *name;
    void (*run)(void);
  } scenarios[] = {
      {"refreshes, then the display again", RefreshesAndReturnToTheDisplay},
      {"a handler that hands dialogs back to the display", ForwardedToTheDisplay},
      {"error dialog", ErrorDialog},
      {"the last failure as a value", LastFailure},
      {"server named without credentials", ServerWithoutCredentials},
      {"exported GS", ExportedGs},
      {"-8010 ends the process", EndProcessAnswer},
      {"a call while another runs is refused alone", OverlappingCalls},
      {"version", Version},
  };
  int passed = 0, failed = 0;
  for (size_t i = 0; i < sizeof scenarios / sizeof scenarios[0]; ++i) {
    int before = failures;
    scenarios[i].run();
    if (failures == before) {
      printf("ok   %s\n", scenarios[i].name);
      ++passed;
    } else {
      printf("FAIL %s\n", scenarios[i].name);
      ++failed;
    }
  }
  printf("%d passed, %d failed\n", passed, failed);
  if (chdir("/") == 0) RemoveTree(base);
  return failed == 0 ? 0 : 1;
}
