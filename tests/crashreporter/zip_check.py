#!/usr/bin/env python3
"""Describes a ZIP archive as Python's zipfile reads it, for tests in another language.

Output: a line "archive <entry count> <central directory offset>", then one line per entry in
central-directory order:
  <name hex> <method> <flags> <Y-M-D-h-m-s> <internal attr> <external attr> <header offset>
  <compressed size> <size> <crc> <create version> <extract version> <create system> <data hex>
Reading every entry makes zipfile check its local header and its CRC-32; a failure ends the
script with a message and exit status 1.
"""
import sys
import zipfile


def main(path):
    with zipfile.ZipFile(path) as archive:
        entries = archive.infolist()
        print("archive", len(entries), archive.start_dir)
        for info in entries:
            data = archive.read(info)  # raises on a bad CRC or local header
            print(
                info.orig_filename.encode("cp437").hex() or "-",
                info.compress_type,
                info.flag_bits,
                "-".join(str(part) for part in info.date_time),
                info.internal_attr,
                info.external_attr,
                info.header_offset,
                info.compress_size,
                info.file_size,
                info.CRC,
                info.create_version,
                info.extract_version,
                info.create_system,
                data.hex() or "-",
            )


if __name__ == "__main__":
    try:
        main(sys.argv[1])
    except Exception as error:  # noqa: BLE001 - any failure is the answer
        print("error", type(error).__name__, error)
        sys.exit(1)
