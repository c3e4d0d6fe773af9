def build():
    s = ""
    for i in range(1000000):
        s += "x"
    return len(s)
assert build() == 1000000
