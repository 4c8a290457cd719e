#!/usr/bin/python3
"""The operator's guide as one HTML page, for Windows to open in the browser:
   guide_html.py <guide.md> <page.html>
The pictures the guide shows (images/*.png beside it) go into the page
itself, so that the page is the one file the installer puts beside the
programs."""
import base64
import html
import pathlib
import re
import sys

import markdown

source = pathlib.Path(sys.argv[1])
text = source.read_text(encoding="utf-8")
title = text.splitlines()[0].lstrip("# ").strip()
body = markdown.markdown(text, extensions=["tables"])


def inline(match):
    picture = source.parent / html.unescape(match.group(1))
    data = base64.b64encode(picture.read_bytes()).decode("ascii")
    return 'src="data:image/png;base64,' + data + '"'


body, count = re.subn(r'src="(images/[^"]+\.png)"', inline, body)
if count == 0:
    sys.exit("guide_html.py: the guide shows no picture")
page = f"""<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<title>{html.escape(title)}</title>
<style>
body {{ font-family: "Microsoft YaHei", "SimSun", sans-serif; max-width: 48em; margin: 1em auto;
       padding: 0 1em; line-height: 1.6; }}
img {{ display: block; margin: 0.5em 0; }}
table {{ border-collapse: collapse; }}
th, td {{ border: 1px solid #999; padding: 0.2em 0.6em; text-align: left; }}
code {{ background: #f2f2f2; }}
</style>
</head>
<body>
{body}
</body>
</html>
"""
pathlib.Path(sys.argv[2]).write_text(page, encoding="utf-8")
