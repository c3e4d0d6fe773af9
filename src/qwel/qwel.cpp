// qwel/qwel.cpp -- interpreter start-up.
#include "qwel/qwel.h"
