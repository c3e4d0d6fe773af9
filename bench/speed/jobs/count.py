# Counts the plain string "return" in the file.
import sys
with open(sys.argv[1], "rb") as f:
    print(f.read().count(b"return"))
