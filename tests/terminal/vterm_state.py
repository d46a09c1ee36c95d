"""What a terminal built on libvterm is left in after a stream of bytes:
the stream goes through libvterm's own state layer (loaded with ctypes), and
the pen, the cursor's visibility and the screen in use are read back.

  python3 vterm_state.py FILE     prints the state after FILE's bytes

state_after(bytes) -> dict or raises OSError when libvterm is missing."""
import ctypes
import sys

VTERM_ATTR_BOLD, VTERM_ATTR_UNDERLINE, VTERM_ATTR_ITALIC = 1, 2, 3
VTERM_ATTR_BLINK, VTERM_ATTR_REVERSE = 4, 5
VTERM_ATTR_FOREGROUND, VTERM_ATTR_BACKGROUND = 8, 9
VTERM_PROP_CURSORVISIBLE, VTERM_PROP_ALTSCREEN = 1, 3
VTERM_COLOR_DEFAULT_FG, VTERM_COLOR_DEFAULT_BG = 0x02, 0x04


class VTermColor(ctypes.Structure):
    _fields_ = [("type", ctypes.c_uint8), ("a", ctypes.c_uint8), ("b", ctypes.c_uint8),
                ("c", ctypes.c_uint8)]


class VTermValue(ctypes.Union):
    _fields_ = [("boolean", ctypes.c_int), ("number", ctypes.c_int),
                ("string", ctypes.c_char_p), ("color", VTermColor)]


class VTermRect(ctypes.Structure):
    _fields_ = [("start_row", ctypes.c_int), ("end_row", ctypes.c_int),
                ("start_col", ctypes.c_int), ("end_col", ctypes.c_int)]


SETTERMPROP = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_int, ctypes.POINTER(VTermValue),
                               ctypes.c_void_p)
SCROLLRECT = ctypes.CFUNCTYPE(ctypes.c_int, VTermRect, ctypes.c_int, ctypes.c_int,
                              ctypes.c_void_p)


class VTermStateCallbacks(ctypes.Structure):
    # Only settermprop and scrollrect are given; the others stay NULL, which
    # libvterm skips. A scroll must be taken by scrollrect: without it
    # libvterm moves the cells through moverect, which it does not check.
    _fields_ = [(name, ctypes.c_void_p) for name in ("putglyph", "movecursor")] + [
        ("scrollrect", SCROLLRECT)] + [(name, ctypes.c_void_p) for name in (
            "moverect", "erase", "initpen", "setpenattr")] + [
        ("settermprop", SETTERMPROP)] + [(name, ctypes.c_void_p) for name in (
            "bell", "resize", "setlineinfo")]


def _library():
    lib = ctypes.CDLL("libvterm.so.0")
    lib.vterm_new.restype = ctypes.c_void_p
    lib.vterm_new.argtypes = [ctypes.c_int, ctypes.c_int]
    lib.vterm_free.argtypes = [ctypes.c_void_p]
    lib.vterm_set_utf8.argtypes = [ctypes.c_void_p, ctypes.c_int]
    lib.vterm_obtain_state.restype = ctypes.c_void_p
    lib.vterm_obtain_state.argtypes = [ctypes.c_void_p]
    lib.vterm_state_set_callbacks.argtypes = [ctypes.c_void_p,
                                              ctypes.POINTER(VTermStateCallbacks),
                                              ctypes.c_void_p]
    lib.vterm_state_reset.argtypes = [ctypes.c_void_p, ctypes.c_int]
    lib.vterm_input_write.restype = ctypes.c_size_t
    lib.vterm_input_write.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t]
    lib.vterm_state_get_penattr.argtypes = [ctypes.c_void_p, ctypes.c_int,
                                            ctypes.POINTER(VTermValue)]
    return lib


def state_after(data, rows=25, cols=80):
    """The state after `data`: {"cursor visible", "alternate screen", "pen"},
    the pen as the attributes that differ from the default (empty: reset)."""
    lib = _library()
    props = {VTERM_PROP_CURSORVISIBLE: True, VTERM_PROP_ALTSCREEN: False}

    def settermprop(prop, value, _user):
        if prop in props:
            props[prop] = bool(value.contents.boolean)
        return 1

    callback = SETTERMPROP(settermprop)
    scrolled = SCROLLRECT(lambda rect, down, right, user: 1)
    callbacks = VTermStateCallbacks(settermprop=callback, scrollrect=scrolled)
    vt = lib.vterm_new(rows, cols)
    try:
        lib.vterm_set_utf8(vt, 1)
        state = lib.vterm_obtain_state(vt)
        lib.vterm_state_set_callbacks(state, ctypes.byref(callbacks), None)
        lib.vterm_state_reset(state, 1)
        lib.vterm_input_write(vt, data, len(data))
        pen = []
        for name, attr in (("bold", VTERM_ATTR_BOLD), ("underline", VTERM_ATTR_UNDERLINE),
                           ("italic", VTERM_ATTR_ITALIC), ("blink", VTERM_ATTR_BLINK),
                           ("reverse", VTERM_ATTR_REVERSE)):
            value = VTermValue()
            lib.vterm_state_get_penattr(state, attr, ctypes.byref(value))
            if value.number:
                pen.append(name)
        for name, attr, default in (("foreground", VTERM_ATTR_FOREGROUND, VTERM_COLOR_DEFAULT_FG),
                                    ("background", VTERM_ATTR_BACKGROUND, VTERM_COLOR_DEFAULT_BG)):
            value = VTermValue()
            lib.vterm_state_get_penattr(state, attr, ctypes.byref(value))
            if not value.color.type & default:
                pen.append(name)
    finally:
        lib.vterm_free(vt)
    return {"cursor visible": props[VTERM_PROP_CURSORVISIBLE],
            "alternate screen": props[VTERM_PROP_ALTSCREEN], "pen": pen}


def describe(state):
    """One line: "cursor shown|hidden, normal|alternate screen, pen reset|<attrs>"."""
    return "cursor %s, %s screen, pen %s" % (
        "shown" if state["cursor visible"] else "hidden",
        "alternate" if state["alternate screen"] else "normal",
        " ".join(state["pen"]) or "reset")


CLEAN = "cursor shown, normal screen, pen reset"

if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1], "rb") as f:
        print(describe(state_after(f.read())))
