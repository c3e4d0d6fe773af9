# Regex replace-all with re.sub: count_<digits> -> total_<digits>, in place.
import re, sys
name = sys.argv[1]
with open(name, "rb") as f:
    s = f.read()
s = re.sub(rb"count_([0-9]+)", rb"total_\1", s)
with open(name, "wb") as f:
    f.write(s)
