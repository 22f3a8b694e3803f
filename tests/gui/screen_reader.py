"""The window as a screen reader reads it, over AT-SPI: each field found by its label, its value read,
a frequency typed into channel 0 through the editable-text interface, then the same in English,
with every text field's new name announced. Prints what a screen reader says for each field.
    screen_reader.py APP_NAME
"""
import sys
import time

import pyatspi
from gi.repository import GLib

APP, TITLE = sys.argv[1], "TMX9_Config_V0.0.2_20240325"
DEADLINE_S = 30  # for what must happen
failures = []


def fail(what):
    failures.append(what)
    print("FAIL", what)


def wait_for(condition, what):
    end = time.monotonic() + DEADLINE_S
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        # The AT-SPI library learns of new applications and changed names by events.
        while GLib.MainContext.default().iteration(False):
            pass
        time.sleep(0.05)
    fail(f"{what} within {DEADLINE_S} s")
    return None


def window():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == APP:
            for child in app:
                if child.getRole() == pyatspi.ROLE_FRAME and child.name == TITLE:
                    return child
    return None


def descendants(node):
    for child in node:
        if child is not None:
            yield child
            yield from descendants(child)


def related(node, relation):
    return [r.getTarget(i) for r in node.getRelationSet() if r.getRelationType() == relation
            for i in range(r.getNTargets())]


def value(node):
    """What a screen reader reads as the field's value: a text field's text, a combo's item."""
    if node.getRole() == pyatspi.ROLE_TEXT:
        return node.queryText().getText(0, -1)
    return node.name  # AT-SPI names a combo box by its current item


def labelled_fields(frame):
    """(label text, field) for every label that labels a field, in the tree's order."""
    fields = []
    for node in descendants(frame):
        if node.getRole() == pyatspi.ROLE_LABEL:
            for field in related(node, pyatspi.RELATION_LABEL_FOR):
                fields.append((node.name, field))
    return fields


def check(frame, language, channel0, notes):
    fields = labelled_fields(frame)
    if len(fields) != 22:
        fail(f"{language}: {len(fields)} labelled fields, expected 22")
    print(f"-- {language}")
    for label, field in fields:
        spoken = field.name if field.getRole() == pyatspi.ROLE_TEXT else label
        by = [n.name for n in related(field, pyatspi.RELATION_LABELLED_BY)]
        if by != [label]:
            fail(f"{language}: a {field.getRoleName()} labelled by {by}, expected [{label!r}]")
        if field.getRole() == pyatspi.ROLE_TEXT and field.name != label:
            fail(f"{language}: text field named {field.name!r}, its label says {label!r}")
        description = f"; description: {field.description}" if field.description else ""
        print(f"{field.getRoleName()}: {spoken}, value {value(field)!r}{description}")
    by_label = {label: field for label, field in fields}
    described = [f for _, f in fields if f.description]
    if sorted(f.description for f in described) != sorted(notes):
        fail(f"{language}: descriptions {[f.description for f in described]}, expected {notes}")
    return by_label.get(channel0)


frame = wait_for(window, f"the window of {APP} on the desktop")
if frame is None:
    sys.exit(1)

NOTES_ZH = ["固件版本1.1.8及之后支持FSK调制,工作模式为半双工"] * 2 + ["固件版本1.1.9及之后LORA支持6000,3500bps"]
NOTES_EN = ["Firmware versions 1.1.8 and later support FSK modulation and work mode in half duplex mode"] * 2 \
    + ["Firmware version 1.1.9 and later LORA supports 6000,3500bps"]

channel = check(frame, "Chinese", "0信道", NOTES_ZH)
if channel is None:
    fail("no field labelled 0信道")
else:
    channel.queryEditableText().setTextContents("433.1250")
    wait_for(lambda: channel.queryText().getText(0, -1) == "433.1250", "433.1250 in 0信道")

# A screen reader that keeps names learns of new ones by these events.
renamed = []
pyatspi.Registry.registerEventListener(lambda event: renamed.append(event.source),
                                       "object:property-change:accessible-name")
english = next((n for n in descendants(frame)
                if n.getRole() == pyatspi.ROLE_CHECK_BOX and n.name == "English"), None)
if english is None:
    fail("no check box named English")
else:
    english.queryAction().doAction(0)
    wait_for(lambda: english.getState().contains(pyatspi.STATE_CHECKED), "English ticked")
    wait_for(lambda: any(label == "0 Channel" for label, _ in labelled_fields(frame)),
             "the labels in English")
    channel = check(frame, "English", "0 Channel", NOTES_EN)
    if channel is None or channel.queryText().getText(0, -1) != "433.1250":
        fail("0 Channel does not hold 433.1250 after the switch")
    texts = {f.name for _, f in labelled_fields(frame) if f.getRole() == pyatspi.ROLE_TEXT}
    announced = lambda: {s.name for s in renamed if s.getRole() == pyatspi.ROLE_TEXT}
    if not wait_for(lambda: texts <= announced(), "every text field's new name announced"):
        print("not announced:", sorted(texts - announced()))

sys.exit(1 if failures else 0)
