"""Reads what `vqrvfy verify --json` printed (one JSON object) from the
file named, and exits 0 when the run ended in 'U' with exit status 0 and
the command's own check of the upload file passed; otherwise says why."""
import json
import sys


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        text = f.read()
    try:
        out = json.loads(text)
    except ValueError as e:
        return f"not one JSON object ({e}): {text[:200]!r}"
    if not isinstance(out, dict):
        return f"not a JSON object: {text[:200]!r}"
    checked = out.get("staged_check") or {}
    if (out.get("result"), out.get("exit_status"), checked.get("ok")) != ("U", 0, True):
        return (f"result {out.get('result')!r}, exit_status {out.get('exit_status')!r}, "
                f"staged_check.ok {checked.get('ok')!r}, errors {out.get('errors')!r}, "
                f"error {out.get('error')!r}")
    return None


if __name__ == "__main__":
    why = main()
    if why:
        # repr() above keeps control characters off the terminal.
        sys.exit(why)
