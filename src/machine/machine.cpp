/*
 * Defines the program-wide machine pointer, null until it is assigned.
 */
#include "machine/machine.h"

Machine* machine = nullptr;
