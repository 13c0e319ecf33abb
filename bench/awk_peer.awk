# What an operator would otherwise script: stamps the provider fields into
# a transfer file the way the module does, and checks nothing (no lengths,
# no counts, no line ends, no safe replacement of the output).
#   awk -v settings=FTPQDA.CFG -v table=FEINTABLE -v out=OUT -f awk_peer.awk IN
# (without out, to standard output).
# FTP ID, header code and texts come from the settings record, FEIN and
# suffix from the provider's line in the FEIN table (offsets in README.md).
BEGIN {
  RS = "\n"
  if (out == "") out = "/dev/stdout"
  getline cfg < settings    # one record of 2,721 bytes without a line end
  close(settings)
  ftpid = substr(cfg, 2266, 8); code = substr(cfg, 2412, 9)
  text1 = substr(cfg, 2282, 40); text2 = substr(cfg, 2322, 40)
  while ((getline line < table) > 0) {
    if (substr(line, 1, 8) == ftpid) {
      fein = substr(line, 10, 9); suffix = substr(line, 20, 2)
      break
    }
  }
  close(table)
  if (fein == "") { print "awk peer: " ftpid " is not in " table > "/dev/stderr"; exit 1 }
  head = fein suffix
  ids = ftpid code text1 text2
}
{
  r = $0
  if (substr(r, length(r)) == "\r") r = substr(r, 1, length(r) - 1)
  t = substr(r, 14, 1)
  if (t == "H") r = head substr(r, 12, 5) ids substr(r, 114)
  else if (t == "T") r = head substr(r, 12, 11) ids substr(r, 120)
  else r = substr(r, 1, 231) fein ftpid
  printf "%s\r\n", r > out
}
