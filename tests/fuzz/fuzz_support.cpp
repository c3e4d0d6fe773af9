// Stand-ins for the interpreter pieces the fuzzed modules call, so that a
// target links without the whole interpreter.
