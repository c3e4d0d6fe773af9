// tests/unit/scoped.h -- a guard that gives a global a value for one scope and
// puts the old value back when the scope ends, also when a failed assertion
// leaves the test early, so no test leaks a setting into the next one.
#pragma once

template <class T> class Scoped {
public:
    explicit Scoped(T& var) : var_(var), saved_(var) {}
    Scoped(T& var, T value) : var_(var), saved_(var) { var_ = value; }
    ~Scoped() { var_ = saved_; }
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;

private:
    T& var_;  // the global
    T saved_; // its value when the scope began
};
