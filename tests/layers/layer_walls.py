#!/usr/bin/env python3
"""Checks the walls between the layers of src/ from the include lines of its files and the libraries
that src/CMakeLists.txt links to each layer's library.

    layer_walls.py SRC QTWIDGETS_HEADERS            checks the tree, exit 1 on a crossing
    layer_walls.py --self-test SRC QTWIDGETS_HEADERS  crosses each wall in a scratch copy of the
                                                      tree and checks that every crossing is caught

The walls: the core is a stack of layers (CORE_LAYERS, lowest first), and a folder of the core
includes only its own layer and the layers below it; no folder of the core includes a GUI folder or
a QtWidgets header; the kit (ui_kit) includes no other GUI folder; the page folders do not include the
main window (they reach it only through the host it hands them); the media module, which links none
of our libraries, includes of ours only the interface it implements. The other GUI folders and the
program may include anything below them. src/ is on the include path, so an include of ours is read
the same whether it is written in quotes or in angle brackets, and with its path made plain ("..").
Likewise the library of a folder of the core (brelv_<folder>) links only the libraries of its own
layer and those below it, and neither QtWidgets nor the interface's libraries.
"""

import os
import re
import shutil
import sys
import tempfile

# The layers of the core, lowest first. The records of the data model (model) write their own rows and
# reach the document that loads and holds them (storage) only through the document's base in model.
CORE_LAYERS = [
    {"platform"},
    {"foundation"},
    {"database"},
    {"model"},
    {"storage"},
    {"devices"},
    {"app"},
    {"controller_work"},
]
GUI = {"ui_kit", "main_window", "controller_pages", "facility_pages", "task_pages", "settings_dialogs"}
CORE = set().union(*CORE_LAYERS)


def layer_of(folder):
    return next(i for i, layer in enumerate(CORE_LAYERS) if folder in layer)


# What each folder of the core may include of ours: its own layer and those below it.
ALLOWED = {
    **{folder: set().union(*CORE_LAYERS[: layer_of(folder) + 1]) for folder in CORE},
    "ui_kit": CORE | {"ui_kit"},
}

# The page folders: what they may not include of the folders they may otherwise use.
PAGES = {"controller_pages", "facility_pages", "task_pages", "settings_dialogs"}
FORBIDDEN = {folder: {"main_window/uMainWnd.h"} for folder in PAGES}

# The folders of modules the program opens late: they link none of our libraries, so of ours they
# include only their own files and these headers (which call nothing that would have to be linked).
ONLY = {"media": {"app/uMediaModule.h", "app/uWebCam.h"}}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# A layer's library in src/CMakeLists.txt: made by brelv_subsystem(<folder> ... LINK ...), or given more
# libraries by target_link_libraries(brelv_<folder> ...).
LIBRARY_CALL = re.compile(r"\b(?:brelv_subsystem\(\s*(\w+)|target_link_libraries\(\s*brelv_(\w+))([^)]*)\)")
# What no library of the core links besides the layers above it.
ABOVE_CORE_LIBRARIES = {"Qt6::Widgets", "brelv_gui", "brelv_core"}


def widget_headers(qtwidgets_dir):
    """The names a QtWidgets header can be included by: "QWidget", "qwidget.h", "QtWidgets/..."."""
    names = set()
    if os.path.isdir(qtwidgets_dir):
        for entry in os.listdir(qtwidgets_dir):
            names.add(entry)
    if not names:
        raise SystemExit(f"no QtWidgets headers in {qtwidgets_dir}")
    return names


def folder_of(src, path):
    rel = os.path.relpath(path, src)
    return rel.split(os.sep)[0] if os.sep in rel else ""


def included_file(src, including_file, kind, target):
    """The path below src/ of a file of ours that an include names, or None when it is not one of ours.
    A quoted include is looked for beside the including file first."""
    if kind == '"':
        beside = os.path.normpath(os.path.join(os.path.dirname(including_file), target))
        if os.path.isfile(beside) and not os.path.relpath(beside, src).startswith(".."):
            return os.path.relpath(beside, src).replace(os.sep, "/")
    plain = os.path.normpath(target).replace(os.sep, "/")
    first = plain.split("/")[0]
    if "/" in plain and (first in CORE or first in GUI):
        return plain
    return None


def link_crossings(src):
    """Where src/CMakeLists.txt gives a library of the core's layers one of a higher layer or above the core."""
    path = os.path.join(src, "CMakeLists.txt")
    if not os.path.isfile(path):
        return []
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    found = []
    for m in LIBRARY_CALL.finditer(text):
        folder = m.group(1) or m.group(2)
        if folder not in CORE:
            continue
        where = f"CMakeLists.txt:{text.count(chr(10), 0, m.start()) + 1}"
        for name in re.findall(r"(?<![\w{$])[\w:]+", m.group(3)):
            lower = name[len("brelv_"):] if name.startswith("brelv_") else None
            if name in ABOVE_CORE_LIBRARIES or (lower in CORE and lower not in ALLOWED[folder]):
                found.append(f"{where}: {folder} links {name}")
    return found


def crossings(src, widgets):
    found = link_crossings(src)
    for root, _dirs, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(root, name)
            folder = folder_of(src, path)
            if folder not in ALLOWED and folder not in FORBIDDEN and folder not in ONLY:
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    kind, target = m.groups()
                    where = f"{os.path.relpath(path, src)}:{number}"
                    if folder in CORE and (target.startswith("QtWidgets/") or (kind == "<" and target in widgets)):
                        found.append(f"{where}: {folder} includes the widget header <{target}>")
                        continue
                    ours = included_file(src, path, kind, target)
                    if ours is None:
                        continue
                    other = ours.split("/")[0]
                    if folder in ONLY:
                        if other != folder and ours not in ONLY[folder]:
                            found.append(f'{where}: {folder} includes "{target}", which it may not')
                        continue
                    if folder in FORBIDDEN:
                        if ours in FORBIDDEN[folder]:
                            found.append(f'{where}: {folder} includes "{target}", which it may not')
                        continue
                    if other in ALLOWED[folder]:
                        continue
                    found.append(f'{where}: {folder} includes "{target}" of {other}')
    return found


def check(src, widgets):
    found = crossings(src, widgets)
    for line in found:
        print(line)
    print(f"{len(found)} include(s) or link(s) cross a layer wall" if found else "nothing crosses a layer wall")
    return 1 if found else 0


# Each case: the file to add a line to (created when missing), the line, what the report must name.
# First an include from each folder of the core into each folder of a higher layer.
SELF_TEST_CASES = [
    (f"{lower}/uLayerProbe.cpp", f'#include "{upper}/uLayerProbe.h"', f"{lower} includes")
    for lower in sorted(CORE)
    for upper in sorted(CORE)
    if layer_of(upper) > layer_of(lower)
] + [
    ("platform/uLayerProbe.cpp", '#include "foundation/uException.h"', "platform includes"),
    ("platform/uLayerProbe.cpp", '#include "devices/uDevSearch.h"', "platform includes"),
    ("foundation/uLayerProbe.cpp", '#include "database/uDb.h"', "foundation includes"),
    ("storage/uLayerProbe.cpp", '#include "devices/uDevSearch.h"', "storage includes"),
    ("model/uLayerProbe.cpp", '#include "storage/uDbDoc.h"', "model includes"),
    ("model/uLayerProbe.h", '#include "../storage/uDbDocTrans.h"', "model includes"),
    ("model/uLayerProbe.cpp", '#include "app/uApp.h"', "model includes"),
    ("model/uLayerProbe.cpp", "#include <app/uApp.h>", "model includes"),
    ("storage/uLayerProbe.cpp", '#include "model/../devices/uDevSearch.h"', "of devices"),
    ("database/uLayerProbe.h", "#include <main_window/uPageHost.h>", "database includes"),
    ("devices/uLayerProbe.cpp", '#include "app/uAppVars.h"', "devices includes"),
    ("model/uLayerProbe.h", "#include <QWidget>", "widget header"),
    ("storage/uLayerProbe.cpp", "#include <QtWidgets/QDialog>", "widget header"),
    ("app/uLayerProbe.cpp", '#include "ui_kit/uTableCtrl.h"', "app includes"),
    ("devices/uLayerProbe.cpp", '#include "main_window/uMain.h"', "devices includes"),
    ("ui_kit/uLayerProbe.cpp", '#include "main_window/uPageHost.h"', "ui_kit includes"),
    ("ui_kit/uLayerProbe.h", '#include "controller_pages/uCtrDocTab.h"', "ui_kit includes"),
    ("app/uLayerProbe.cpp", '#include "controller_work/uCtrTabWork.h"', "app includes"),
    ("devices/uLayerProbe.h", '#include "controller_work/uCtrEvLogFeed.h"', "devices includes"),
    ("controller_work/uLayerProbe.cpp", '#include "controller_pages/uCtrDocTab.h"', "controller_work includes"),
    ("controller_work/uLayerProbe.h", "#include <QWidget>", "widget header"),
    ("facility_pages/uLayerProbe.cpp", '#include "main_window/uMainWnd.h"', "facility_pages includes"),
    ("task_pages/uLayerProbe.h", '#include "main_window/uMainWnd.h"', "task_pages includes"),
    ("controller_pages/uLayerProbe.cpp", '#include "main_window/uMainWnd.h"', "controller_pages includes"),
    ("settings_dialogs/uLayerProbe.cpp", '#include "main_window/uMainWnd.h"', "settings_dialogs includes"),
    ("facility_pages/uLayerProbe.cpp", '#include "../main_window/uMainWnd.h"', "facility_pages includes"),
    ("task_pages/uLayerProbe.cpp", "#include <main_window/uMainWnd.h>", "task_pages includes"),
    ("media/uLayerProbe.cpp", '#include "app/uApp.h"', "media includes"),
    ("media/uLayerProbe.h", '#include "foundation/uException.h"', "media includes"),
    ("CMakeLists.txt", "target_link_libraries(brelv_model PRIVATE brelv_devices)", "model links brelv_devices"),
    ("CMakeLists.txt", "brelv_subsystem(database TYPE STATIC LINK brelv_foundation\n    brelv_storage)",
     "database links brelv_storage"),
    ("CMakeLists.txt", "target_link_libraries(brelv_app PUBLIC Qt6::Widgets)", "app links Qt6::Widgets"),
    ("CMakeLists.txt", "target_link_libraries(brelv_controller_work PRIVATE brelv_gui)", "links brelv_gui"),
]


def self_test(src, widgets):
    failures = []
    if crossings(src, widgets):
        failures.append("the tree itself crosses a wall; fix that first")
    for rel, line, expected in SELF_TEST_CASES:
        with tempfile.TemporaryDirectory() as scratch:
            copy = os.path.join(scratch, "src")
            shutil.copytree(src, copy)
            target = os.path.join(copy, rel)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with open(target, "a", encoding="utf-8") as f:
                f.write("\n" + line + "\n")
            found = crossings(copy, widgets)
            if not any(rel in r and expected in r for r in found):
                failures.append(f"{rel} with {line!r} was not reported (report: {found})")
    # Includes that stay inside the walls must pass.
    with tempfile.TemporaryDirectory() as scratch:
        copy = os.path.join(scratch, "src")
        shutil.copytree(src, copy)
        for rel, line in [
            ("foundation/uLayerProbe.cpp", '#include "platform/uEvent.h"'),
            ("database/uLayerProbe.cpp", '#include "foundation/uException.h"'),
            ("model/uLayerProbe.cpp", '#include "model/uDbDocBase.h"'),
            ("model/uLayerProbe.cpp", '#include "database/uDb.h"'),
            ("storage/uLayerProbe.cpp", '#include "model/uDbTypesCtrInfo.h"'),
            ("storage/uLayerProbe.cpp", '#include "uDbDoc.h"'),
            ("devices/uLayerProbe.cpp", '#include "storage/uDbDoc.h"'),
            ("devices/uLayerProbe.cpp", "#include <model/uDbDocBase.h>"),
            ("app/uLayerProbe.cpp", '#include "../devices/uDevSearch.h"'),
            ("app/uLayerProbe.cpp", '#include "devices/uDevSearch.h"'),
            ("model/uLayerProbe.cpp", "#include <QImage>"),
            ("ui_kit/uLayerProbe.cpp", "#include <QWidget>"),
            ("ui_kit/uLayerProbe.cpp", '#include "app/uApp.h"'),
            ("controller_work/uLayerProbe.cpp", '#include "devices/uCtrLink.h"'),
            ("controller_work/uLayerProbe.cpp", '#include "app/uApp.h"'),
            ("facility_pages/uLayerProbe.cpp", '#include "main_window/uPageHost.h"'),
            ("task_pages/uLayerProbe.cpp", '#include "controller_pages/uCtrDocTab.h"'),
            ("media/uLayerProbe.cpp", '#include "app/uMediaModule.h"'),
            ("CMakeLists.txt", "target_link_libraries(brelv_devices PRIVATE brelv_model ${brelv_qt} Qt6::Core)"),
            ("CMakeLists.txt", "target_link_libraries(brelv_gui PUBLIC brelv_controller_work Qt6::Widgets)"),
        ]:
            target = os.path.join(copy, rel)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with open(target, "a", encoding="utf-8") as f:
                f.write(line + "\n")
        found = crossings(copy, widgets)
        if found:
            failures.append(f"includes inside the walls were reported: {found}")
    for f in failures:
        print("FAILED:", f)
    print("self-test failed" if failures else f"self-test passed: {len(SELF_TEST_CASES)} crossings caught")
    return 1 if failures else 0


def main(argv):
    args = argv[1:]
    run = check
    if args and args[0] == "--self-test":
        run = self_test
        args = args[1:]
    if len(args) != 2:
        print(__doc__)
        return 2
    src, qtwidgets_dir = args
    return run(os.path.abspath(src), widget_headers(qtwidgets_dir))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
