// The terminal PC; see terminal_machine.h.
