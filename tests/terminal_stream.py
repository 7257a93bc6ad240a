"""What a terminal makes of the bytes vumo writes: a reader of escape sequences that accepts only
whole ones, a screen that follows the cursor and keeps every cell, and decoders of the kitty and
sixel images. Shared by the pseudo-terminal and tmux tests.
"""

import base64
import re
import zlib

ESC = 0x1B
CAN = 0x18
CSI_PATTERN = re.compile(rb"\x1b\[([0-?]*)([ -/]*)([@-~])")
CSI_PREFIX = re.compile(rb"\x1b\[[0-?]*[ -/]*\Z")
CSI_CANCELLED = re.compile(rb"\x1b\[[0-?]*[ -/]*\x18")
WIDTH, HEIGHT = 320, 200


class Garbage(Exception):
    """Bytes that are not a whole escape sequence, a known control or text."""


def tokens(data, final=False):
    """Splits `data` into tokens; returns them and the bytes of an unfinished one left at the end.
    With `final`, an unfinished token is garbage."""
    out = []
    at = 0
    while at < len(data):
        token, end = token_at(data, at)
        if token is None:
            if final:
                raise Garbage(f"unfinished sequence at the end: {bytes(data[at:at + 40])!r}")
            return out, data[at:]
        out.append(token)
        at = end
    return out, b""


def token_at(data, at):
    byte = data[at]
    if byte == ESC:
        return escape_at(data, at)
    if byte < 0x20 or byte == 0x7F:
        if byte in (0x0A, 0x0D, 0x08, CAN):
            return ("control", byte), at + 1
        raise Garbage(f"control byte {byte:#04x} at {bytes(data[at:at + 20])!r}")
    length = utf8_length(byte)
    for k in range(at + 1, min(at + length, len(data))):
        if data[k] & 0xC0 != 0x80:
            return ("cancelled", "utf-8"), k  # a character cut short: ended by what follows
    if at + length > len(data):
        return None, at
    try:
        char = bytes(data[at:at + length]).decode("utf-8")
    except UnicodeDecodeError:
        raise Garbage(f"not UTF-8: {bytes(data[at:at + 4])!r}")
    return ("text", char), at + length


def utf8_length(byte):
    if byte < 0x80:
        return 1
    if byte >> 5 == 0b110:
        return 2
    if byte >> 4 == 0b1110:
        return 3
    if byte >> 3 == 0b11110:
        return 4
    raise Garbage(f"byte {byte:#04x} cannot start a character")


def escape_at(data, at):
    if at + 1 >= len(data):
        return None, at
    kind = data[at + 1]
    if kind == ord("["):
        m = CSI_PATTERN.match(data, at)
        if m:
            return ("csi", m.group(1).decode(), m.group(2).decode(), chr(m.group(3)[0])), m.end()
        if CSI_PREFIX.match(data, at):
            return None, at
        m = CSI_CANCELLED.match(data, at)
        if m:
            return ("cancelled", "csi"), m.end()
        raise Garbage(f"broken control sequence {bytes(data[at:at + 20])!r}")
    if kind in (ord("_"), ord("P"), ord("]")):
        end = data.find(b"\x1b\\", at + 2)
        cancel = data.find(bytes([CAN]), at + 2)
        if 0 <= cancel and (end < 0 or cancel < end):
            # CAN ends a string cut short; what it carried is dropped.
            return ("cancelled", {ord("_"): "apc", ord("P"): "dcs", ord("]"): "osc"}[kind]), cancel + 1
        if end < 0:
            inner = data.find(b"\x1b", at + 2)
            if 0 <= inner < len(data) - 1:
                raise Garbage(f"string cut short by another sequence: {bytes(data[at:at + 40])!r}")
            return None, at
        return ({ord("_"): "apc", ord("P"): "dcs", ord("]"): "osc"}[kind], bytes(data[at + 2:end])), end + 2
    if kind == CAN:
        # A frame cut short just after its ESC: CAN ends it, as it ends any sequence.
        return ("cancelled", "esc"), at + 2
    if kind in (ord("7"), ord("8"), ord("\\")):
        return ("esc", chr(kind)), at + 2
    raise Garbage(f"unknown escape {bytes(data[at:at + 8])!r}")


def numbers(params, default=0):
    fields = re.split(r"[;:]", params) if params else []
    return [int(f) if f else default for f in fields]


class Screen:
    """A terminal's screen, as far as vumo's output moves it. Rows are counted from the first line
    of the scrollback, so that a picture keeps its row however far it has been scrolled."""

    def __init__(self, rows, cols, cell=(10, 20), row=0):
        self.rows, self.cols = rows, cols
        self.cell_w, self.cell_h = cell
        self.top = 0  # the first visible line
        self.row, self.col = row, 0
        self.saved = None
        self.cursor_visible = True
        self.fg = self.bg = None
        self.cells = {}  # (line, col) -> (char, fg, bg)
        self.images = []  # dicts: kind, line (in the scrollback), row (on the screen), col, and what decoded it
        self.kitty_parts = None
        self.synchronised = 0
        self.cursor_log = []  # cursor visibility changes, in order
        self.cancelled = []  # the kinds of sequences cut short and ended by CAN

    @property
    def line(self):
        return self.top + self.row

    def feed(self, token):
        kind = token[0]
        getattr(self, "on_" + kind)(*token[1:])

    def on_control(self, byte):
        if byte == 0x0D:
            self.col = 0
        elif byte == 0x0A:
            self.line_feed()
        elif byte == 0x08:
            self.col = max(0, self.col - 1)

    def line_feed(self):
        if self.row == self.rows - 1:
            self.top += 1
        else:
            self.row += 1

    def on_text(self, char):
        if self.col >= self.cols:
            self.col = 0
            self.line_feed()
        self.cells[(self.line, self.col)] = (char, self.fg, self.bg)
        self.col += 1

    def on_cancelled(self, kind):
        self.cancelled.append(kind)

    def on_esc(self, kind):
        if kind == "7":
            self.saved = (self.line, self.col)
        elif kind == "8" and self.saved is not None:
            line, self.col = self.saved
            self.row = line - self.top
            if not 0 <= self.row < self.rows:
                raise Garbage("the saved cursor position scrolled off the screen")

    def on_csi(self, params, inter, final):
        private = params.startswith("?")
        nums = numbers(params.lstrip("?"))
        n = nums[0] if nums and nums[0] > 0 else 1
        if final == "A" and not private:
            self.row = max(0, self.row - n)
        elif final == "B" and not private:
            self.row = min(self.rows - 1, self.row + n)
        elif final == "C" and not private:
            self.col = min(self.cols - 1, self.col + n)
        elif final == "J" and not private and params in ("", "0"):
            self.cells = {(l, c): v for (l, c), v in self.cells.items() if l < self.line or (l == self.line and c < self.col)}
        elif final == "J" and not private and params == "2":  # the whole screen, the scrollback kept
            self.cells = {(l, c): v for (l, c), v in self.cells.items() if l < self.top}
        elif final == "K" and not private and params == "2":  # the whole line
            self.cells = {(l, c): v for (l, c), v in self.cells.items() if l != self.line}
        elif final == "J" and not private and params == "1":
            self.cells = {(l, c): v for (l, c), v in self.cells.items()
                          if l < self.top or l > self.line or (l == self.line and c > self.col)}
        elif final == "K" and not private and params in ("", "0"):
            self.cells = {(l, c): v for (l, c), v in self.cells.items() if l != self.line or c < self.col}
        elif final == "G" and not private:
            self.col = min(n, self.cols) - 1
        elif final == "H" and not private:
            row = nums[0] if nums and nums[0] > 0 else 1
            col = nums[1] if len(nums) > 1 and nums[1] > 0 else 1
            self.row, self.col = min(row, self.rows) - 1, min(col, self.cols) - 1
        elif final == "m" and not private:
            self.sgr(params)
        elif final in "hl" and private:
            self.mode(nums, final == "h")

    def mode(self, nums, on):
        for n in nums:
            if n == 25:
                self.cursor_visible = on
                self.cursor_log.append(on)
            elif n == 2026:
                self.synchronised = 1 if on else 0  # a mode: set or reset, not counted

    def sgr(self, params):
        nums = numbers(params, default=0) or [0]
        i = 0
        while i < len(nums):
            n = nums[i]
            if n == 0:
                self.fg = self.bg = None
            elif n == 39:
                self.fg = None
            elif n == 49:
                self.bg = None
            elif n in (38, 48) and i + 4 < len(nums) and nums[i + 1] == 2:
                colour = tuple(nums[i + 2:i + 5])
                if n == 38:
                    self.fg = colour
                else:
                    self.bg = colour
                i += 4
            elif n in (38, 48):
                raise Garbage(f"colour not in 24 bits: {params!r}")
            i += 1

    def on_apc(self, body):
        if not body.startswith(b"G"):
            raise Garbage(f"APC string that is not a graphics command: {body[:40]!r}")
        keys_text, _, payload = body[1:].partition(b";")
        keys = dict(kv.split(b"=", 1) for kv in keys_text.split(b",") if kv)
        keys = {k.decode(): v.decode() for k, v in keys.items()}
        if keys.get("a") == "q":
            return
        if self.kitty_parts is None:
            self.kitty_parts = (keys, [])
        elif set(keys) - {"m", "q"}:
            raise Garbage(f"keys other than m and q in a later chunk: {keys}")
        self.kitty_parts[1].append(payload)
        if keys.get("m", "0") == "0":
            first, parts = self.kitty_parts
            self.kitty_parts = None
            self.images.append({"kind": "kitty", "line": self.line, "row": self.row, "col": self.col, "keys": first,
                                "data": b"".join(parts)})

    def on_dcs(self, body):
        if re.match(rb"[0-9;]*q", body):
            self.images.append({"kind": "sixel", "line": self.line, "row": self.row, "col": self.col, "data": body})
            # Terminals leave the cursor in different places after an image: here, on the last
            # line that it covers, after its last column, which vumo must not count on.
            height = sixel_size(body)[1]
            for _ in range((height + self.cell_h - 1) // self.cell_h - 1):
                self.line_feed()
            self.col = min(self.cols - 1, self.col + 5)

    def on_osc(self, body):
        raise Garbage(f"OSC string: {body[:40]!r}")

    def text_of(self, line):
        cols = sorted(c for (l, c) in self.cells if l == line)
        return "".join(self.cells[(line, c)][0] for c in cols)


# ---- kitty ------------------------------------------------------------------------------------


def kitty_rgb(image, width=WIDTH, height=HEIGHT):
    keys = image["keys"]
    if (keys.get("f"), keys.get("s"), keys.get("v"), keys.get("t", "d")) != ("24", str(width), str(height), "d"):
        raise Garbage(f"not a {width} x {height} RGB image sent directly: {keys}")
    data = base64.b64decode(image["data"], validate=True)
    if keys.get("o") == "z":
        return zlib.decompress(data)
    if "o" in keys:
        raise Garbage(f"compressed in an unknown way: {keys}")
    return data


# ---- sixel ------------------------------------------------------------------------------------


def sixel_size(body):
    m = re.search(rb'"(\d+);(\d+);(\d+);(\d+)', body)
    return (int(m.group(3)), int(m.group(4))) if m else (0, 0)


def sixel_pixels(body):
    """The image as (width, height, registers {n: (r%, g%, b%)}, rows of register numbers)."""
    m = re.match(rb"[0-9;]*q", body)
    data = body[m.end():]
    width, height = sixel_size(data)
    pixels = [[None] * width for _ in range(height)]
    registers = {}
    i = 0
    x, band, colour = 0, 0, 0
    pattern = re.compile(rb'"[0-9;]*|#(\d+)(?:;(\d+);(\d+);(\d+);(\d+))?|!(\d+)([?-~])|([?-~])|\$|-')
    while i < len(data):
        t = pattern.match(data, i)
        if not t:
            raise Garbage(f"sixel data not understood at {data[i:i + 20]!r}")
        i = t.end()
        text = t.group(0)
        if text.startswith(b"#"):
            colour = int(t.group(1))
            if t.group(2) is not None:
                if t.group(2) != b"2":
                    raise Garbage("colour register not in RGB")
                registers[colour] = tuple(int(t.group(k)) for k in (3, 4, 5))
        elif text == b"$":
            x = 0
        elif text == b"-":
            x, band = 0, band + 1
        elif text.startswith(b'"'):
            continue
        else:
            count, char = (int(t.group(6)), t.group(7)[0]) if t.group(6) else (1, t.group(8)[0])
            bits = char - 0x3F
            for _ in range(count):
                for b in range(6):
                    y = band * 6 + b
                    if bits >> b & 1:
                        if y >= height or x >= width:
                            raise Garbage(f"sixel outside the raster at ({x}, {y})")
                        pixels[y][x] = colour
                x += 1
    return width, height, registers, pixels


def sixel_differences(body, expected):
    """How the image differs from the expected 8-bit RGB picture, beyond the rounding of percent
    colour units; and the whole factor it was enlarged by. The image is 4:3: `factor` columns a
    pixel across, and rows 1.2 x `factor` high on average, each row of the picture covering the
    image's rows that fall in it."""
    width, height, registers, pixels = sixel_pixels(body)
    factor = width // WIDTH
    if factor < 1 or width != WIDTH * factor or height != HEIGHT * factor * 6 // 5:
        return [f"the image is {width} x {height}, not 4:3 at a whole factor of 320 x 200"], factor
    wrong = []
    for y in range(height):
        sy = y * 5 // (6 * factor)
        for x in range(width):
            reg = pixels[y][x]
            sx = x // factor
            want = expected[3 * (sy * WIDTH + sx):3 * (sy * WIDTH + sx) + 3]
            if reg is None or reg not in registers:
                wrong.append(f"pixel ({x}, {y}) not drawn")
            elif any(abs(p * 255 / 100 - e) > 255 / 200 + 1e-9 for p, e in zip(registers[reg], want)):
                wrong.append(f"pixel ({x}, {y}) is {registers[reg]}%, not {tuple(want)}")
            if len(wrong) > 5:
                return wrong, factor
    return wrong, factor


# ---- half-blocks ------------------------------------------------------------------------------


def half_block_rgb(cells, first_line, first_col=0, width=WIDTH, height=HEIGHT):
    """The picture that width x height / 2 cells (320 x 100 unless given) from (first_line,
    first_col) show, as 8-bit RGB."""
    rows = [[None] * width for _ in range(height + height % 2)]
    for r in range((height + 1) // 2):
        for c in range(width):
            char, fg, bg = cells.get((first_line + r, first_col + c), (" ", None, None))
            upper, lower = {"\u2580": (fg, bg), "\u2584": (bg, fg), "\u2588": (fg, fg), " ": (bg, bg)}.get(char, (None, None))
            rows[2 * r][c], rows[2 * r + 1][c] = upper, lower
    return rows[:height]


def rgb_differences(rows, expected, width=WIDTH, height=HEIGHT):
    wrong = []
    for y in range(height):
        for x in range(width):
            want = tuple(expected[3 * (y * width + x):3 * (y * width + x) + 3])
            if rows[y][x] != want:
                wrong.append(f"pixel ({x}, {y}) shows {rows[y][x]}, not {want}")
                if len(wrong) > 5:
                    return wrong
    return wrong
