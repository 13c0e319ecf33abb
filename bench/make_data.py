#!/usr/bin/env python3
"""Writes a transfer or result file of N records (header and trailer
included), the settings file and a FEIN table folder, for benchmarks."""
import argparse
import os


def main():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("folder")
    p.add_argument("--records", type=int, default=1_000_000)
    p.add_argument("--kind", choices=("transfer", "result"), default="transfer")
    a = p.parse_args()
    os.makedirs(a.folder, exist_ok=True)
    length, type_at = (248, 13) if a.kind == "transfer" else (300, 20)

    def record(kind, fill, count=None):
        r = bytearray(fill * length, "ascii")
        r[type_at] = ord(kind)
        if count is not None:
            r[type_at + 1:type_at + 9] = b"%08d" % count
        return bytes(r) + b"\r\n"

    data = record("D", "d")
    name = os.path.join(a.folder, a.kind + ".dat")
    with open(name, "wb") as f:
        f.write(record("H", "h"))
        chunk = data * 10_000
        left = a.records - 2
        while left >= 10_000:
            f.write(chunk)
            left -= 10_000
        f.write(data * left)
        f.write(record("T", "t", a.records))

    settings = bytearray(b" " * 2721)
    settings[0:30] = b"TRANSFER FILE".ljust(30)
    settings[2265:2273] = b"BENCH001"
    with open(os.path.join(a.folder, "FTPQDA.CFG"), "wb") as f:
        f.write(settings)
    os.makedirs(os.path.join(a.folder, "FEIN"), exist_ok=True)
    with open(os.path.join(a.folder, "FEIN", "'QDA.PZELKVQR.CLNC'"), "wb") as f:
        f.write(b"BENCH001 123456789 01\r\n")
    print(name)


if __name__ == "__main__":
    main()
