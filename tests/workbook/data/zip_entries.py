"""Prints one line per zip entry: name, CRC, compressed size and a hash of the stored
(still compressed) bytes, so that a test can tell which entries were copied untouched."""
import hashlib
import struct
import sys
import zipfile

path = sys.argv[1]
with open(path, "rb") as raw, zipfile.ZipFile(path) as archive:
    for info in archive.infolist():
        raw.seek(info.header_offset)
        header = raw.read(30)
        name_len, extra_len = struct.unpack("<HH", header[26:30])
        raw.seek(info.header_offset + 30 + name_len + extra_len)
        stored = raw.read(info.compress_size)
        archive.read(info.filename)  # checks the CRC
        print(info.filename, info.CRC, info.compress_size, hashlib.sha1(stored).hexdigest())
