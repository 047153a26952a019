# A tmux capture with its colours (capture-pane -e) as an HTML page, for a screenshot in a browser.
import html, re, sys
BASIC = ["#000000","#cd0000","#00cd00","#cdcd00","#0000ee","#cd00cd","#00cdcd","#e5e5e5",
         "#7f7f7f","#ff0000","#00ff00","#ffff00","#5c5cff","#ff00ff","#00ffff","#ffffff"]
def c256(n):
    if n < 16: return BASIC[n]
    if n < 232:
        n -= 16; v = [0,95,135,175,215,255]
        return "#%02x%02x%02x" % (v[n//36], v[(n//6)%6], v[n%6])
    g = 8 + (n-232)*10; return "#%02x%02x%02x" % (g,g,g)
fg, bg, bold = None, None, False
out = []
for line in open(sys.argv[1], encoding="utf-8", errors="replace").read().split("\n"):
    parts = re.split(r"\x1b\[([0-9;]*)m", line)
    row = []
    for i, part in enumerate(parts):
        if i % 2 == 1:
            codes = [int(c) if c else 0 for c in part.split(";")] if part else [0]
            j = 0
            while j < len(codes):
                c = codes[j]
                if c == 0: fg, bg, bold = None, None, False
                elif c == 1: bold = True
                elif c == 22: bold = False
                elif c in (38, 48) and j+1 < len(codes):
                    if codes[j+1] == 2: col = "#%02x%02x%02x" % tuple(codes[j+2:j+5]); j += 4
                    else: col = c256(codes[j+2]); j += 2
                    if c == 38: fg = col
                    else: bg = col
                elif c == 39: fg = None
                elif c == 49: bg = None
                elif 30 <= c <= 37: fg = BASIC[c-30]
                elif 90 <= c <= 97: fg = BASIC[c-90+8]
                elif 40 <= c <= 47: bg = BASIC[c-40]
                j += 1
        elif part:
            style = ""
            if fg: style += "color:%s;" % fg
            if bg: style += "background:%s;" % bg
            if bold: style += "font-weight:bold;"
            row.append('<span style="%s">%s</span>' % (style, html.escape(part)))
    out.append("".join(row))
print('<html><body style="margin:0;background:#000"><pre style="margin:0;padding:8px;font:14px/1.25 \'DejaVu Sans Mono\',monospace;color:#e5e5e5;background:#000">' + "\n".join(out) + "</pre></body></html>")
