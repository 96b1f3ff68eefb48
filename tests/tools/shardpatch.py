#!/usr/bin/env python3
"""Damages one field of a shard file and seals it again (a checksum that
matches), so that the reader's own checks of the numbers are what refuses it.

  shardpatch.py FILE FIELD VALUE

FIELD names a field of the file's first record:
  search records:  entries (store entries searched), candidates (their
                   number), word (the first word), visited (the first
                   candidate reached), count (its shared words), aln (the
                   first alignment's entry), path (the first letter of the
                   first path)
  outcomes:        hit-seed, hit-strand, hit-identity, hit-path (first hit),
                   found (the flag)
  word index:      index-entries (the store entries it is of), list-size
                   (the size of the first word's list that holds seeds),
                   list-tail (the place of that list's last piece)
  any file:        layout (the layout number; not sealed)
VALUE is a number (the letter's code for path fields, the identity for
hit-identity).
"""
import struct
import sys
import zlib

path, field, value = sys.argv[1], sys.argv[2], sys.argv[3]
data = bytearray(open(path, "rb").read())


def u32(pos):
    return struct.unpack_from("<I", data, pos)[0]


def put32(pos, x):
    struct.pack_into("<I", data, pos, x)


if field == "layout":
    put32(8, int(value))
    open(path, "wb").write(data)
    sys.exit(0)

# The header: magic, layout, kind, command line, input name, its bytes,
# hash and records, library name, bytes and hash, slice i, n, first, end.
pos = 12
kind = u32(pos)
pos += 4
for item in ("s", "s", "q", "q", "i", "s", "q", "q", "i", "i", "i", "i"):
    if item == "s":
        pos += 4 + u32(pos)
    else:
        pos += 8 if item == "q" else 4


def search_record(rec):
    """Offsets of the fields of the search record at rec, and its end."""
    rec += 12  # length and label hash
    words = rec + 24
    visited = words + 4 + 4 * u32(words)
    counts = visited + 4 + 4 * u32(visited)
    alns = counts + 4 + 4 * u32(counts)
    paths = alns + 4 + 88 * u32(alns)
    counters = paths + 4 + u32(paths)
    end = counters + 4 + 8 * u32(counters)
    return {"entries": rec, "candidates": rec + 12, "word": words + 4, "count": counts + 4,
            "visited": visited + 4, "visited-n": u32(visited), "aln": alns + 4,
            "alns-n": u32(alns), "path": paths + 4, "paths-n": u32(paths)}, end


def outcome_record(rec):
    rec += 12
    hit = rec + 4
    first = hit
    for _ in range(u32(rec)):
        hit += 28 + u32(hit + 24)
    end = hit + 4 + (16 if u32(hit) else 0)
    return {"hit-seed": first, "hit-strand": first + 4, "hit-identity": first + 8,
            "hit-path": first + 28, "found": hit, "hits": u32(rec)}, end


def seal():
    """The checksum covers every byte up to the record count."""
    struct.pack_into("<I", data, len(data) - 12, zlib.crc32(bytes(data[:len(data) - 12])))
    open(path, "wb").write(data)


if kind == 3:
    # The index: its entries, the word length, word count, growth step and
    # rule of common lists, then the sizes, tails and bit slots of every word.
    words = u32(pos + 8)
    sizes, tails, slots = pos + 24, pos + 24 + 4 * words, pos + 24 + 8 * words
    if field == "index-entries":
        put32(pos, int(value))
    else:
        w = next(w for w in range(words) if u32(sizes + 4 * w) > 0 and u32(slots + 4 * w) == 0)
        put32((sizes if field == "list-size" else tails) + 4 * w, int(value))
    seal()
    sys.exit(0)

# The record to damage: for a word, the last one (seeds were added since
# its search, so the replay counts its words in the index); else the first
# that holds the field.
records = []
for k in range(u32(len(data) - 16)):
    where, end = (search_record if kind == 2 else outcome_record)(pos)
    records.append(where)
    pos = end
need = {"count": "visited-n", "visited": "visited-n", "aln": "alns-n", "path": "paths-n",
        "hit-seed": "hits", "hit-strand": "hits", "hit-identity": "hits", "hit-path": "hits"}
if field == "word":
    records = [r for r in records if u32(r["word"] - 4) > 0][-1:]
elif field in need:
    records = [r for r in records if r[need[field]] > 0][:1]
if not records:
    sys.exit("no record holds the field " + field)
where = records[0]
at = where[field]
if field == "hit-identity":
    struct.pack_into("<d", data, at, float(value))
elif field in ("path", "hit-path"):
    data[at] = int(value)
else:
    put32(at, int(value))
seal()
