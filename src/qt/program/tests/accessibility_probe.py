"""Reads storeconfig's window through AT-SPI, as Orca does, and checks
what a screen reader announces: the window a dialog named by its caption,
each field named by its label and labelled by it, the buttons by their
captions, the masked fields as password fields that give away no text."""
import sys
import time

import pyatspi

FIELDS = [  # label, role
    ("单位名称", "text"),
    ("门店名称", "text"),
    ("IP地址", "password text"),
    ("数据库", "text"),
    ("用户名", "text"),
    ("验证码", "password text"),
]
BUTTONS = ["保存", "关闭"]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def wait_for(find, what, seconds=20):
    deadline = time.time() + seconds
    while time.time() < deadline:
        found = find()
        if found is not None:
            return found
        time.sleep(0.2)
    sys.exit("no " + what + " within %d seconds" % seconds)


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "storeconfig":
            return app
    return None


def window(app, role):
    for child in app:
        if child is not None and child.getRoleName() == role:
            return child
    return None


def labelled_by(node):
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            return [relation.getTarget(i) for i in range(relation.getNTargets())]
    return []


app = wait_for(application, "application storeconfig on the accessibility bus")

# The first start's box: its button closes it.
box = wait_for(lambda: window(app, "alert"), "error box")
ok = pyatspi.findDescendant(box, lambda n: n.getRoleName() == "push button")
check(ok is not None, "the box has no button")
ok.queryAction().doAction(0)

dialog = wait_for(lambda: window(app, "dialog"), "window of the role dialog")
check(dialog.name == "系统配置", "the window is named %r" % dialog.name)

fields = [c for c in dialog if c.getRoleName() in ("text", "password text")]
check(len(fields) == len(FIELDS), "%d fields" % len(fields))
for node, (label, role) in zip(fields, FIELDS):
    check(node.name == label, "a field is named %r, not %r" % (node.name, label))
    check(node.getRoleName() == role, "%s is a %s" % (label, node.getRoleName()))
    labels = labelled_by(node)
    check([l.name for l in labels] == [label] and all(l.getRoleName() == "label" for l in labels),
          "%s is labelled by %r" % (label, [l.name for l in labels]))

# What is typed into a masked field stays unread.
for node, (label, role) in zip(fields, FIELDS):
    node.queryEditableText().setTextContents("typed-" + str(FIELDS.index((label, role))))
for node, (label, role) in zip(fields, FIELDS):
    text = node.queryText()
    shown = text.getText(0, -1)
    if role == "password text":
        check("typed" not in shown, "%s gives away its text: %r" % (label, shown))
    else:
        check(shown.startswith("typed-"), "%s holds %r" % (label, shown))

buttons = [c for c in dialog if c.getRoleName() == "push button"]
check([b.name for b in buttons] == BUTTONS, "the buttons are %r" % [b.name for b in buttons])

for failure in failures:
    print("FAIL:", failure, file=sys.stderr)
sys.exit(1 if failures else 0)
