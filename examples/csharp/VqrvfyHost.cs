// VqrvfyHost: a host of the verification module in C#, through P/Invoke.
//
//   mcs -out:VqrvfyHost.exe VqrvfyHost.cs            (Linux, Mono)
//   LD_LIBRARY_PATH=/path/to/build mono VqrvfyHost.exe EXAMPLE_DIR
//   dotnet build && bin\Debug\net8.0\VqrvfyHost.exe EXAMPLE_DIR   (.NET, VqrvfyHost.csproj)
//
// Copies EXAMPLE_DIR's SUBMISSION.TRN, FTPQDA.CFG and FEIN/ (the FEIN table
// folder) into a fresh temporary working folder, opens a file:// session on
// that FEIN/ folder, verifies SUBMISSION.TRN there with one VQRVFY call and
// checks what came back: ResultCode 'U', the upload file at
// UPLOAD/ZELKIFTP.TRN in the working folder, and the summary lines in
// ReportText, which agree with the submission log. It prints what it read
// (after 'E' with the run's failure as VqrvfyLastFailure gives it), removes
// the working folder and exits 0, or 1 with the reason when a check fails.
// The module's own display shows its dialogs (VQRVFY_DISPLAY).
//
// The library: DllImport("vqrvfy") finds vqrvfy.dll on Windows (beside the
// program or on PATH) and libvqrvfy.so on Linux (LD_LIBRARY_PATH, or the
// loader's folders). Against the runtime package alone, which installs only
// libvqrvfy.so.1, Mono needs a VqrvfyHost.exe.config beside the program:
//   <configuration><dllmap dll="vqrvfy" target="libvqrvfy.so.1"/></configuration>
// The 32-bit DLL's entries use the stdcall convention; on 64-bit processes
// there is one convention and the attribute changes nothing. (A 32-bit
// Linux build of the library uses cdecl: a host there says Cdecl.) The
// program must run with the DLL's bitness: a 32-bit DLL needs an x86 host.
//
// The module pauses 2 s at the end of a verification so that an operator
// sees the final count; VQRVFY_PAUSE_MS=0 in the environment skips the pause
// (unattended runs, tests).
using System;
using System.Collections.Generic;
using System.IO;
using System.Runtime.InteropServices;
using System.Security.Cryptography;
using System.Text;
using System.Text.RegularExpressions;

// The library's entries, as include/vqrvfy.h declares them.
static class Native {
  const string Library = "vqrvfy";

  // The three blocks are byte arrays: blittable, so the marshaller pins them
  // and passes their addresses, and what the module writes lands in them.
  [DllImport(Library, CallingConvention = CallingConvention.StdCall)]
  public static extern void VQRVFY([In, Out] byte[] transferControl,
                                   [In, Out] byte[] hostStatus,
                                   [In, Out] byte[] reportText);

  [DllImport(Library, CallingConvention = CallingConvention.StdCall,
             BestFitMapping = false, ThrowOnUnmappableChar = true)]
  public static extern int FtpOpenSession([MarshalAs(UnmanagedType.LPStr)] string url,
                                          [MarshalAs(UnmanagedType.LPStr)] string user,
                                          [MarshalAs(UnmanagedType.LPStr)] string password,
                                          uint flags);

  [DllImport(Library, CallingConvention = CallingConvention.StdCall)]
  public static extern void FtpCloseSession(int session);

  // The library owns the version text: declared as IntPtr, since a string
  // return value would make the marshaller free it.
  [DllImport(Library, CallingConvention = CallingConvention.StdCall)]
  public static extern IntPtr VqrvfyVersion();

  // The failure arrives in a VqrvfyFailure, handed over as its bytes (see
  // Failure below): blittable, pinned, filled in place.
  [DllImport(Library, CallingConvention = CallingConvention.StdCall)]
  public static extern int VqrvfyLastFailure([In, Out] byte[] failure);
}

// VqrvfyFailure, field by field as include/vqrvfy.h lays it out: 2324 bytes,
// no padding. Its integers are in this machine's order, as a C struct's are
// (BitConverter reads that order); its texts end with a NUL.
class Failure {
  const int Size = 2324, Number = 4, File = 8, Record = 12;
  const int Status = 16, StatusWidth = 4, Reason = 20, ReasonWidth = 256;
  const int Message = 276, MessageWidth = 2048;

  public int FailureNumber, FileNumber;
  public uint RecordNumber;
  public string StatusText, ReasonText, MessageText;

  // The last run's failure; null when the library refuses the struct.
  public static Failure Last() {
    byte[] f = new byte[Size];
    BitConverter.GetBytes((uint)Size).CopyTo(f, 0);  // the size the host knows
    if (Native.VqrvfyLastFailure(f) < 0) return null;
    return new Failure {
      FailureNumber = BitConverter.ToInt32(f, Number),
      FileNumber = BitConverter.ToInt32(f, File),
      RecordNumber = BitConverter.ToUInt32(f, Record),
      StatusText = Host.Decode(Blocks.Text(f, Status, StatusWidth)),
      ReasonText = Host.Decode(Blocks.Text(f, Reason, ReasonWidth)),
      MessageText = Host.Decode(Blocks.Text(f, Message, MessageWidth)),
    };
  }
}

// The blocks' layout and the little-endian integers in them.
static class Blocks {
  public const int TransferControlSize = 989, HostStatusSize = 34, ReportTextSize = 5000;
  public const int Mode = 0, FileType = 1, Folder = 2, FolderWidth = 100;
  public const int FileName = 102, FileNameWidth = 20, FileSize = 122;
  public const int LogCount = 130, LogEntries = 132, LogEntrySize = 17, LogEntryMax = 50;
  public const int FtpSession = 982, ResultCode = 988;

  // LogCount (2 bytes at offset 130) and FtpSession (4 bytes at 982) are
  // little-endian whatever this machine's byte order, and nothing aligns
  // them: 982 is off every 4-byte boundary. BitConverter would read in this
  // machine's order, and a cast through a pointer into the array may fault
  // on the unaligned address; so they are put together byte by byte,
  // lowest first. (.NET Core's BinaryPrimitives.ReadInt32LittleEndian
  // does the same; Mono's default references do not hold it.)
  public static int ReadUInt16LE(byte[] block, int offset) {
    return block[offset] | (block[offset + 1] << 8);
  }

  public static int ReadInt32LE(byte[] block, int offset) {
    return block[offset] | (block[offset + 1] << 8) | (block[offset + 2] << 16) |
           (block[offset + 3] << 24);
  }

  public static void WriteInt32LE(byte[] block, int offset, int value) {
    for (int i = 0; i < 4; ++i) block[offset + i] = (byte)(value >> (8 * i));
  }

  // A text field: its bytes up to the first NUL.
  public static byte[] Text(byte[] block, int offset, int width) {
    int end = Array.IndexOf(block, (byte)0, offset, width);
    int length = (end < 0 ? offset + width : end) - offset;
    byte[] text = new byte[length];
    Array.Copy(block, offset, text, 0, length);
    return text;
  }

  public static void PutText(byte[] block, int offset, int width, string text) {
    byte[] bytes = Encoding.ASCII.GetBytes(text + "\0");
    if (bytes.Length > width) throw new HostFailure("\"" + text + "\" does not fit its field");
    Array.Copy(bytes, 0, block, offset, bytes.Length);
  }
}

// A check that failed; the message says which, for the operator.
class HostFailure : Exception {
  public HostFailure(string message) : base(message) {}
}

// What the call left in the blocks.
class Outcome {
  public char Result;
  public string WorkingFolder;  // the current directory during the call
  public string Folder, FileName;
  public int LogCount, Session;
  public List<string> Log = new List<string>();
  public List<string> Summary = new List<string>();

  public static Outcome Read(byte[] tc, byte[] report) {
    var o = new Outcome();
    o.Result = (char)tc[Blocks.ResultCode];
    o.Folder = Host.Decode(Blocks.Text(tc, Blocks.Folder, Blocks.FolderWidth));
    o.FileName = Host.Decode(Blocks.Text(tc, Blocks.FileName, Blocks.FileNameWidth));
    o.LogCount = Blocks.ReadUInt16LE(tc, Blocks.LogCount);
    o.Session = Blocks.ReadInt32LE(tc, Blocks.FtpSession);
    for (int i = 0; i < Math.Min(o.LogCount, Blocks.LogEntryMax); ++i) {
      int at = Blocks.LogEntries + i * Blocks.LogEntrySize;
      o.Log.Add(Encoding.ASCII.GetString(tc, at, Blocks.LogEntrySize));
    }
    string text = Host.Decode(Blocks.Text(report, 0, Blocks.ReportTextSize));
    foreach (string line in text.Split(new[] { "\r\n" }, StringSplitOptions.RemoveEmptyEntries)) {
      o.Summary.Add(line);
    }
    return o;
  }
}

static class Host {
  const string DataFile = "SUBMISSION.TRN", SettingsFile = "FTPQDA.CFG", TableFolder = "FEIN";
  const string UploadFolder = "UPLOAD", UploadName = "ZELKIFTP.TRN";
  // The module's upload path must fit its 100-character field.
  const int MaxWorkingFolder = 76;
  static readonly Regex SummaryLine =
      new Regex(@"^  \( *([0-9,]+) data records submitted to QDA on (\d\d/\d\d/\d{4})\)$");
  static readonly Regex LogEntry = new Regex(@"^(\d\d/\d\d/\d{4}) (\d{6})$");
  static readonly bool Windows = Path.DirectorySeparatorChar == '\\';

  static int Main(string[] args) {
    if (args.Length != 1 || args[0].StartsWith("-")) {
      Console.Error.WriteLine("usage: VqrvfyHost EXAMPLE_DIR");
      return 2;
    }
    try {
      Run(args[0]);
      Console.WriteLine("All checks passed.");
      return 0;
    } catch (DllNotFoundException) {
      Console.Out.Flush();
      Console.Error.WriteLine("VqrvfyHost: cannot load the library: " +
                              (Windows ? "vqrvfy.dll is not beside the program or on PATH"
                                       : "libvqrvfy.so is not in LD_LIBRARY_PATH or the " +
                                         "loader's folders"));
      return 1;
    } catch (Exception e) {
      if (!(e is HostFailure || e is IOException || e is UnauthorizedAccessException ||
            e is ArgumentException || e is EntryPointNotFoundException)) throw;
      Console.Out.Flush();
      Console.Error.WriteLine("VqrvfyHost: " + Visible(e.Message));
      return 1;
    }
  }

  static void Run(string exampleDir) {
    Console.WriteLine("Library version " + Visible(Marshal.PtrToStringAnsi(Native.VqrvfyVersion())));
    string work = MakeWorkingFolder();
    try {
      Console.WriteLine("Working folder: " + Visible(work));
      CopyExample(exampleDir, work);
      Outcome outcome = VerifyIn(work);
      Print(outcome);
      if (outcome.Result == 'E') PrintLastFailure();
      CheckResult(outcome);
      CheckUploadFile(outcome);
      CheckSummary(outcome);
    } finally {
      Directory.Delete(work, true);
    }
  }

  // ---- the working folder

  // A new folder under the temporary folder. Its name carries 96 random
  // bits, so nobody can have made it, or a link by that name, beforehand;
  // one that exists all the same is refused rather than used.
  static string MakeWorkingFolder() {
    byte[] random = new byte[12];
    using (var generator = RandomNumberGenerator.Create()) generator.GetBytes(random);
    string name = "vqrvfy-host-" + BitConverter.ToString(random).Replace("-", "").ToLowerInvariant();
    string work = Path.Combine(Path.GetTempPath(), name);
    if (Directory.Exists(work) || File.Exists(work)) {
      throw new HostFailure(work + " exists already");
    }
    Directory.CreateDirectory(work);
    if (Encoding.UTF8.GetByteCount(work) > MaxWorkingFolder) {
      Directory.Delete(work);
      throw new HostFailure("the working folder " + work + " is longer than the module's " +
                            MaxWorkingFolder + " characters: set TMPDIR (TMP on Windows) " +
                            "to a shorter folder");
    }
    return work;
  }

  // Copies of the example, so the shipped files stay untouched.
  static void CopyExample(string exampleDir, string work) {
    foreach (string name in new[] { DataFile, SettingsFile }) {
      File.Copy(Path.Combine(exampleDir, name), Path.Combine(work, name), false);
    }
    string table = Path.Combine(work, TableFolder);
    Directory.CreateDirectory(table);
    foreach (string file in Directory.GetFiles(Path.Combine(exampleDir, TableFolder))) {
      File.Copy(file, Path.Combine(table, Path.GetFileName(file)), false);
    }
  }

  // file:///dir/ (file:///C:/dir/ on Windows) with every byte of the path
  // but letters, digits and - . _ ~ / : percent-escaped.
  static string FileUrl(string folder) {
    string path = folder.Replace('\\', '/');
    if (!path.StartsWith("/")) path = "/" + path;
    if (!path.EndsWith("/")) path += "/";
    var url = new StringBuilder("file://");
    foreach (byte b in Encoding.UTF8.GetBytes(path)) {
      char c = (char)b;
      if ((b < 0x80 && char.IsLetterOrDigit(c)) || "-._~/:".IndexOf(c) >= 0) url.Append(c);
      else url.Append('%').Append(b.ToString("X2"));
    }
    return url.ToString();
  }

  // ---- the call

  // Opens the session, runs VQRVFY with the working folder as the current
  // directory (where the module reads and writes), and closes it again.
  static Outcome VerifyIn(string work) {
    string url = FileUrl(Path.Combine(work, TableFolder));
    int session = Native.FtpOpenSession(url, "", "", 0);
    if (session < 1) throw new HostFailure("FtpOpenSession refused " + url);
    Console.WriteLine("FEIN table from: " + Visible(url));
    byte[] tc = TransferControl(Path.Combine(work, DataFile), session);
    byte[] hs = new byte[Blocks.HostStatusSize];
    byte[] report = new byte[Blocks.ReportTextSize];  // empty text: a NUL first
    for (int i = 0; i < hs.Length; ++i) hs[i] = (byte)' ';
    string here = Directory.GetCurrentDirectory(), seen;
    try {
      Directory.SetCurrentDirectory(work);
      // The folder as the module sees it (links on the way resolved).
      seen = Directory.GetCurrentDirectory();
      Native.VQRVFY(tc, hs, report);
    } finally {
      Directory.SetCurrentDirectory(here);
      Native.FtpCloseSession(session);
    }
    Outcome outcome = Outcome.Read(tc, report);
    outcome.WorkingFolder = seen;
    return outcome;
  }

  // TransferControl for the transfer file: blank-filled, then the fields.
  static byte[] TransferControl(string dataFile, int session) {
    byte[] tc = new byte[Blocks.TransferControlSize];
    for (int i = 0; i < tc.Length; ++i) tc[i] = (byte)' ';
    tc[Blocks.Mode] = (byte)'1';      // a transfer file
    tc[Blocks.FileType] = (byte)'1';  // the type that is verified
    // Folder "." is the working folder, which the module works in anyway;
    // text fields end with a NUL when shorter than their width.
    Blocks.PutText(tc, Blocks.Folder, Blocks.FolderWidth, ".");
    Blocks.PutText(tc, Blocks.FileName, Blocks.FileNameWidth, Path.GetFileName(dataFile));
    long size = Math.Min(new FileInfo(dataFile).Length, 99999999L);
    Encoding.ASCII.GetBytes(size.ToString("D8")).CopyTo(tc, Blocks.FileSize);
    Blocks.WriteInt32LE(tc, Blocks.FtpSession, session);
    return tc;
  }

  // ---- the checks

  static void CheckResult(Outcome o) {
    if (o.Result != 'U') {
      throw new HostFailure("the run ended with ResultCode '" + Visible(o.Result.ToString()) +
                            "', not 'U' (the module's display showed why)");
    }
  }

  // Folder and FileName name UPLOAD/ZELKIFTP.TRN in the working folder (the
  // Windows build gives the folder upper-cased).
  static void CheckUploadFile(Outcome o) {
    string expected = Path.GetFullPath(Path.Combine(o.WorkingFolder, UploadFolder));
    string path = Path.Combine(o.Folder, o.FileName);
    var compare = Windows ? StringComparison.OrdinalIgnoreCase : StringComparison.Ordinal;
    if (o.FileName != UploadName || !string.Equals(Path.GetFullPath(o.Folder), expected, compare) ||
        !File.Exists(path)) {
      throw new HostFailure("the upload file is " + path + ", not " +
                            Path.Combine(expected, UploadName));
    }
  }

  // One summary line per trailer, each with its log entry's date and count
  // (a log entry holds six digits, so counts past 999,999 are left out of
  // the comparison).
  static void CheckSummary(Outcome o) {
    if (o.Summary.Count == 0 || o.LogCount < 1 || o.LogCount > Blocks.LogEntryMax) {
      throw new HostFailure("ReportText holds " + o.Summary.Count +
                            " summary lines and LogCount is " + o.LogCount);
    }
    for (int i = 0; i < Math.Min(o.Summary.Count, o.Log.Count); ++i) {
      Match line = SummaryLine.Match(o.Summary[i]), entry = LogEntry.Match(o.Log[i]);
      if (!line.Success || !entry.Success) {
        throw new HostFailure("unexpected summary line \"" + o.Summary[i] +
                              "\" or log entry \"" + o.Log[i] + "\"");
      }
      long count = long.Parse(line.Groups[1].Value.Replace(",", ""));
      if (line.Groups[2].Value != entry.Groups[1].Value ||
          (count <= 999999 && count != long.Parse(entry.Groups[2].Value))) {
        throw new HostFailure("the summary line \"" + o.Summary[i] +
                              "\" does not match the log entry \"" + o.Log[i] + "\"");
      }
    }
  }

  // ---- output

  static void Print(Outcome o) {
    Console.WriteLine("ResultCode '" + Visible(o.Result.ToString()) + "'");
    if (o.Result == 'U') {  // Folder and FileName name the upload file
      Console.WriteLine("Upload file: " + Visible(Path.Combine(o.Folder, o.FileName)));
    }
    Console.WriteLine("LogCount " + o.LogCount);
    for (int i = 0; i < o.Log.Count; ++i) {
      Console.WriteLine("Log entry " + (i + 1) + ": " + Visible(o.Log[i]));
    }
    Console.WriteLine("FtpSession " + o.Session);
    foreach (string line in o.Summary) Console.WriteLine("Summary line: " + Visible(line));
  }

  // After 'E': why, as a value. A host acts on the numbers, which never
  // change (include/vqrvfy.h: 8 is VQRVFY_FAILURE_DATA_FILE_READ_FAILED, the
  // record that cannot be read whole), not on the message's words.
  static void PrintLastFailure() {
    Failure f = Failure.Last();
    if (f == null) return;
    Console.WriteLine("Last failure " + f.FailureNumber + ": file " + f.FileNumber +
                      ", status " + Visible(f.StatusText) + ", record " + f.RecordNumber +
                      ", reason \"" + Visible(f.ReasonText) + "\"");
    foreach (string line in f.MessageText.Split(new[] { "\r\n", "\n" }, StringSplitOptions.None)) {
      Console.WriteLine("  " + Visible(line));
    }
  }

  // The module's bytes as text. Paths are UTF-8 on Linux; the Windows DLL
  // speaks the ANSI code page, which agrees with UTF-8 on ASCII paths (keep
  // the temporary folder's path ASCII there).
  public static string Decode(byte[] bytes) {
    return Encoding.UTF8.GetString(bytes);
  }

  // Text for a terminal: control characters (C0, DEL, C1) as \xHH, so
  // nothing from a file name or from the module can move the cursor or
  // clear the screen.
  static string Visible(string text) {
    var s = new StringBuilder();
    foreach (char c in text ?? "") {
      if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) s.Append("\\x").Append(((int)c).ToString("x2"));
      else s.Append(c);
    }
    return s.ToString();
  }
}
