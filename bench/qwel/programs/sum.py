def total():
    s = 0
    for i in range(1, 10000001):
        s += i
    return s
assert total() == 50000005000000
