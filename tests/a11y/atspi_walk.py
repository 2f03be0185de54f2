#!/usr/bin/python3
"""What a screen reader meets in the program, read through AT-SPI as Orca reads it.

Started by run-atspi.sh inside a private X server and session bus. Starts PROGRAM on a small
dictionary, walks every window's tree and records the focus, name, description and text
events while xdotool types, and checks:
  - every focusable control of every window has a name;
  - the find and check windows' status lines speak their text and announce each change;
  - typing in the word field sends no focus event anywhere else, and Enter announces the word;
  - the first Down in the expressions list, with nothing chosen, is a focus event;
  - the find results are a list of one item a row, as many as the status line counts;
  - the links among the antonyms are described as links, the missing words as missing, and
    only a link can be pressed, which follows it;
  - empty check groups are neither expanded nor expandable;
  - the About box names the program, its version and its picture.
Prints each failure and exits 1 when there was one.
"""
import os
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib

PROGRAM = sys.argv[1]
failures = []
events = []


def fail(message):
    failures.append(message)
    print("FAIL:", message, flush=True)


def pump(seconds):
    """Lets the events that arrived be delivered, for about `seconds`."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.pending():
            context.iteration(False)
        time.sleep(0.01)


# A loaded machine answers slowly; a check that holds returns as soon as it holds.
PATIENCE = 30.0


def wait_for(predicate, seconds=PATIENCE):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        pump(0.05)
        try:
            found = predicate()
        except Exception:  # an object that went away meanwhile
            found = None
        if found:
            return found
    return None


def record(event):
    try:
        source = event.source
        events.append((event.type, source.getRoleName(), source.name or "",
                       str(event.detail1), source))
    except Exception:
        pass


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)
    pump(0.3)


def focus_window(title):
    """Gives the X input focus to the window titled `title`: there is no window manager."""
    xdotool("search", "--name", "^" + title + "$", "windowfocus", "--sync")


def click(obj):
    box = obj.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    xdotool("mousemove", str(box.x + box.width // 2), str(box.y + box.height // 2), "click", "1")


def walk(obj):
    yield obj
    try:
        count = obj.childCount
    except Exception:
        return
    # Item views can hold many children; their items are checked where it matters.
    if obj.getRole() in (pyatspi.ROLE_LIST, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE,
                         pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_LIST_BOX):
        return
    for i in range(count):
        child = obj.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def find(root, role, name=None, test=None):
    for obj in walk(root):
        try:
            if obj.getRole() == role and (name is None or obj.name == name) and \
                    (test is None or test(obj)):
                return obj
        except Exception:
            continue
    return None


def text_of(obj):
    try:
        text = obj.queryText()
        return text.getText(0, text.characterCount)
    except NotImplementedError:
        return ""


def window(app, title):
    return wait_for(lambda: next((app.getChildAtIndex(i) for i in range(app.childCount)
                                  if app.getChildAtIndex(i).name == title), None))


def check_names(win):
    for obj in walk(win):
        state = obj.getState()
        if state.contains(pyatspi.STATE_FOCUSABLE) and state.contains(pyatspi.STATE_SHOWING) \
                and obj.getRole() not in (pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TABLE_CELL,
                                          pyatspi.ROLE_PAGE_TAB) \
                and not (obj.name or "").strip():
            fail(f"{win.name}: a focusable {obj.getRoleName()} has no name")


def check_status_line(win, label_test, what):
    """The status line's name is its text, and a name change announced it."""
    label = wait_for(lambda: find(win, pyatspi.ROLE_LABEL, test=lambda o: label_test(o.name or "")))
    if not label:
        names = [o.name for o in walk(win) if o.getRole() == pyatspi.ROLE_LABEL]
        fail(f"{what}: no label speaks the status; the labels say {names}")
        return
    def heard():
        return [e for e in events if e[0].startswith("object:property-change:accessible-name")
                and e[1] == "label" and label_test(e[2])]
    if not wait_for(heard):
        fail(f"{what}: the change of the status line to «{label.name}» fired no event")


def main():
    work = tempfile.mkdtemp()
    dictionary = os.path.join(work, "test.dic")
    lines = ["Волга= ", "ВолгаDesc=река;", "Волгоград= ", "богатый= ", "богатыйAnt=бедный;нищий;",
             "бедный= ", "идтиVir=шагать;", "бежатьVir=быстро;", "пустоеVir=", "Кама= "]
    with open(dictionary, "wb") as f:
        f.write("".join(line + "\r\n" for line in lines).encode("cp1251"))
    env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"),
               XDG_DATA_HOME=os.path.join(work, "data"), XDG_RUNTIME_DIR=work,
               QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
               QT_ACCESSIBILITY="1", LANG="C.UTF-8")
    os.makedirs(env["XDG_DATA_HOME"] + "/Veltrano/Lexomir/Dict", exist_ok=True)
    program = subprocess.Popen([PROGRAM, dictionary], env=env)
    pyatspi.Registry.registerEventListener(
        record, "focus:", "object:state-changed:focused", "object:property-change:accessible-name",
        "object:property-change:accessible-description", "object:text-changed:insert",
        "object:state-changed:selected")
    try:
        desktop = pyatspi.Registry.getDesktop(0)
        app = wait_for(lambda: next((desktop.getChildAtIndex(i) for i in range(desktop.childCount)
                                     if (desktop.getChildAtIndex(i).name or "").lower() == "lexomir"), None), 20)
        if not app:
            fail("the program never appeared on the accessibility bus")
            return
        main_window = window(app, "Lexomir v1.0")
        if not main_window:
            fail("no main window")
            return
        pump(0.5)
        check_names(main_window)

        # Typing in the word field: the list follows, the focus stays; Enter tells the word.
        edit = find(main_window, pyatspi.ROLE_TEXT, "Слово:")
        edit.queryComponent().grabFocus()
        pump(0.3)
        events.clear()
        xdotool("type", "--delay", "60", "Волг")
        if not wait_for(lambda: text_of(edit) == "Волг"):
            fail(f"typing «Волг» in the word field showed «{text_of(edit)}»")
        pump(0.5)
        strays = [e for e in events if e[4] != edit and (e[0] == "focus:" or (
            e[0] == "object:state-changed:focused" and e[3] == "1"))]
        if strays:
            fail("typing in the word field sent focus elsewhere: "
                 + ", ".join(f"{e[1]} «{e[2]}»" for e in strays))
        events.clear()
        xdotool("key", "Return")
        def told():
            return [e for e in events if e[0].startswith(
                "object:property-change:accessible-description") and e[4] == edit]
        wait_for(lambda: told() and edit.description == "Показано слово «Волга»")
        if not told() or edit.description != "Показано слово «Волга»":
            fail(f"Enter in the word field announced «{edit.description}» "
                 f"({len(told())} events), not the shown word; the field holds «{text_of(edit)}»")

        # Links among the antonyms.
        events.clear()
        xdotool("key", "ctrl+a")
        xdotool("type", "--delay", "40", "богатый")
        wait_for(lambda: text_of(edit) == "богатый")
        xdotool("key", "Return")
        antonyms = find(main_window, pyatspi.ROLE_LIST, "Антонимы")
        expected = [("бедный", "ссылка на слово"), ("нищий", "Такого слова в словаре нет")]

        def antonym_descriptions():
            return [(antonyms.getChildAtIndex(i).name, antonyms.getChildAtIndex(i).description)
                    for i in range(antonyms.childCount)] if antonyms else []
        wait_for(lambda: antonym_descriptions() == expected)
        descriptions = antonym_descriptions()
        if descriptions != expected:
            fail(f"the antonyms read as {descriptions}; the word field holds «{text_of(edit)}»")
        elif antonyms:
            link = antonyms.getChildAtIndex(0).queryAction()
            names = [link.getName(i) for i in range(link.nActions)]
            plain = antonyms.getChildAtIndex(1).queryAction()
            if "Press" not in names or "Press" in [plain.getName(i) for i in range(plain.nActions)]:
                fail(f"only the link should be pressable; its actions are {names}")
            else:
                link.doAction(names.index("Press"))
                wait_for(lambda: text_of(edit) == "бедный")
                if text_of(edit) != "бедный":
                    fail(f"pressing the link «бедный» showed «{text_of(edit)}»")

        # The first Down in the expressions list, with nothing chosen, is spoken.
        click(find(main_window, pyatspi.ROLE_PAGE_TAB, "Выражения"))
        expressions = wait_for(lambda: find(main_window, pyatspi.ROLE_LIST, "Выражения",
                                            test=lambda o: o.getState().contains(
                                                pyatspi.STATE_SHOWING)))
        if expressions:
            expressions.queryComponent().grabFocus()
            pump(0.3)
            events.clear()
            xdotool("key", "Down")

            def focused_items():
                return [e for e in events if e[0].startswith("object:state-changed:focused")
                        and e[3] == "1" and e[1] == "list item"]
            wait_for(lambda: focused_items() and focused_items()[-1][2] == "идти")
            heard = focused_items()
            if not heard or heard[-1][2] != "идти":
                fail("the first Down in the expressions list was not a focus event: "
                     + repr([(e[0], e[1], e[2]) for e in events]))
        else:
            fail("no expressions list on the second tab")

        # The find window: its status line speaks.
        events.clear()
        xdotool("key", "ctrl+f")
        find_window = window(app, "Найти в тексте")
        if not find_window:
            print("windows:", [app.getChildAtIndex(i).name for i in range(app.childCount)],
                  subprocess.run(["xdotool", "getwindowfocus", "getwindowname"],
                                 capture_output=True, text=True).stdout)
        if find_window:
            # What is typed goes where the keyboard is: wait for the window's field to have it.
            field = wait_for(lambda: find(find_window, pyatspi.ROLE_TEXT, test=lambda o: o.getState()
                                          .contains(pyatspi.STATE_FOCUSED)))
            if not field:
                fail("the find window's field never took the keyboard")
            xdotool("type", "--delay", "40", "ззз")
            if field:
                wait_for(lambda: text_of(field) == "ззз")
            pump(0.3)
            check_names(find_window)
            check_status_line(find_window, lambda n: n == "Ничего не найдено", "the find window")
            # Results counted once: a list of one item a row.
            xdotool("key", "ctrl+a")
            xdotool("type", "--delay", "40", "р")

            def counted():
                return find(find_window, pyatspi.ROLE_LABEL,
                            test=lambda o: (o.name or "").startswith("Найдено: "))

            def result_list():
                return find(find_window, pyatspi.ROLE_LIST, "Найденные записи")
            # The count and the list may reach the bus one after the other.
            wait_for(lambda: counted() and result_list() and
                     result_list().childCount == int(counted().name.split()[-1]))
            status = counted()
            results = result_list()
            if not status or not results:
                fail("the find window shows no count or no list of results")
            elif results.childCount != int(status.name.split()[-1]):
                fail(f"«{status.name}», but the list of results has {results.childCount} items")
            elif results.childCount and results.getChildAtIndex(0).getRole() != \
                    pyatspi.ROLE_LIST_ITEM:
                fail("a result is not a list item")
            xdotool("key", "Escape")
        else:
            fail("Ctrl+F opened no find window")

        # The check window: the status line, and empty groups stay shut.
        events.clear()
        focus_window("Lexomir v1.0")
        edit.queryComponent().grabFocus()
        xdotool("key", "F7")
        check_window = window(app, "Проверка словаря")
        if check_window:
            pump(1.0)
            check_names(check_window)
            check_status_line(check_window, lambda n: n.startswith("Проверено строк:"),
                              "the check window")
            def check_tree():
                return find(check_window, pyatspi.ROLE_TREE_TABLE) or find(check_window,
                                                                           pyatspi.ROLE_TREE)

            def empty_groups():
                tree = check_tree()
                return [c for c in (tree.getChildAtIndex(i) for i in range(tree.childCount))
                        if c is not None and (c.name or "").endswith(": 0")] if tree else []
            wait_for(empty_groups)
            tree = check_tree()
            groups = 0
            for i in range(tree.childCount if tree else 0):
                cell = tree.getChildAtIndex(i)
                if cell is None or not (cell.name or "").endswith(": 0"):
                    continue
                groups += 1
                state = cell.getState()
                if state.contains(pyatspi.STATE_EXPANDED) or state.contains(
                        pyatspi.STATE_EXPANDABLE):
                    fail(f"the empty group «{cell.name}» reads as open or openable")
            if not groups:
                fail("the check window showed no empty group to look at")
            xdotool("key", "Escape")
        else:
            fail("F7 opened no check window")

        # The About box, through its menu item as a reader's menu walk would choose it.
        item = find(main_window, pyatspi.ROLE_MENU_ITEM, "О программе")
        if item:
            # The item opens a modal box, and the call returns only when it closes.
            pyatspi.setTimeout(500, 5000)
            try:
                item.queryAction().doAction(0)
            except GLib.GError:
                pass
            about = window(app, "О программе...")
            if about:
                def about_labels():
                    return [o.name for o in walk(about) if o.getRole() == pyatspi.ROLE_LABEL]

                def names_the_program(labels):
                    return any("Lexomir" in n and "1.0" in n and len(n.split()) >= 3
                               for n in labels)
                wait_for(lambda: names_the_program(about_labels()))
                check_names(about)
                labels = about_labels()
                # Orca reads a box's loose labels of three words or more when it opens.
                if not names_the_program(labels):
                    fail(f"the About box reads {labels}: no name and version among them")
                pictures = [o for o in walk(about) if o.getRole() in (pyatspi.ROLE_IMAGE,)]
                if not pictures or not all((p.name or "").strip() for p in pictures):
                    fail("the About box's picture has no name")
                xdotool("key", "Escape")
            else:
                fail("the About box did not open")
        else:
            fail("no menu item «О программе»")
    finally:
        program.terminate()
        try:
            program.wait(10)
        except subprocess.TimeoutExpired:
            program.kill()
    if failures:
        sys.exit(1)
    print("all screen reader checks passed")


if __name__ == "__main__":
    main()
