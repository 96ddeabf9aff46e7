#!/usr/bin/env python3
"""Lists and fills the messages of a translation source (languages/*.ts).

  tools/catalogue.py list CATALOGUE.ts [--all]     messages still unfinished (or all), as JSON
  tools/catalogue.py fill CATALOGUE.ts TEXTS.json  writes the texts of TEXTS.json into the catalogue
  tools/catalogue.py spacing CATALOGUE.ts          a no-break space before : ; ? ! in the translations

A message is named by its context, its source text and its disambiguation (comment). TEXTS.json
is a list of objects {"context", "source", ["comment"], "translation"}, where the translation is
a text, or a list of texts for a message with plural forms (one per form of the language). A
filled message is marked finished. Python standard library only; run lupdate afterwards to bring
the file back to the tools' own layout.

French puts a space before ":", ";", "?" and "!", and a plain one lets a line break there, leaving
the sign alone at the start of a line. `spacing` turns each plain space before such a sign into a
no-break space (U+00A0), in the translations only, where the sign ends a word (followed by a blank,
markup or the end of the text: ";-)" and "://" stay as they are), written "&#xa0;" as lupdate
writes it. It changes those characters and nothing else of the file, so it can run again whenever
French texts are added.
"""
import json
import re
import sys
import xml.etree.ElementTree as ET


def key(context, message):
    comment = message.findtext("comment") or ""
    return (context, message.findtext("source") or "", comment)


def messages(tree):
    for context in tree.getroot().iter("context"):
        name = context.findtext("name") or ""
        for message in context.iter("message"):
            yield name, message


def unfinished(message):
    translation = message.find("translation")
    if translation is None or translation.get("type") == "unfinished":
        return True
    if message.get("numerus") == "yes":
        forms = translation.findall("numerusform")
        return not forms or any(not (form.text or "") for form in forms)
    return not (translation.text or "")


def list_messages(path, everything):
    tree = ET.parse(path)
    out = []
    for context, message in messages(tree):
        if not everything and not unfinished(message):
            continue
        context, source, comment = key(context, message)
        translation = message.find("translation")
        entry = {"context": context, "source": source}
        if comment:
            entry["comment"] = comment
        if message.get("numerus") == "yes":
            entry["translation"] = [form.text or "" for form in translation.findall("numerusform")]
        else:
            entry["translation"] = translation.text or "" if translation is not None else ""
        out.append(entry)
    json.dump(out, sys.stdout, ensure_ascii=False, indent=1)
    sys.stdout.write("\n")


def fill(path, texts_path):
    with open(texts_path, encoding="utf-8") as f:
        texts = json.load(f)
    wanted = {(t["context"], t["source"], t.get("comment", "")): t["translation"] for t in texts}
    tree = ET.parse(path)
    done = set()
    for context, message in messages(tree):
        k = key(context, message)
        if k not in wanted:
            continue
        text = wanted[k]
        translation = message.find("translation")
        if translation is None:
            translation = ET.SubElement(message, "translation")
        translation.attrib.pop("type", None)
        if message.get("numerus") == "yes":
            if not isinstance(text, list):
                sys.exit(f"plural forms needed for {k}")
            for form in list(translation):
                translation.remove(form)
            translation.text = None
            for form_text in text:
                ET.SubElement(translation, "numerusform").text = form_text
        else:
            if not isinstance(text, str) or not text:
                sys.exit(f"one non-empty text needed for {k}")
            translation.text = text
        done.add(k)
    missing = set(wanted) - done
    for k in sorted(missing):
        print("no such message:", k, file=sys.stderr)
    root = tree.getroot()
    with open(path, "wb") as f:
        f.write(b'<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>\n')
        f.write(ET.tostring(root, encoding="utf-8"))
        f.write(b"\n")
    print(f"{len(done)} message(s) filled", file=sys.stderr)
    return 1 if missing else 0


TRANSLATION = re.compile(r"(<translation[^>]*>)(.*?)(</translation>)", re.S)
# In the file's own text: "<" starts a plural form's tag, "&lt;" markup of the message.
SPACE_BEFORE_SIGN = re.compile(r" (?=[:;?!](?:\s|<|&lt;|$))")


def spacing(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    changed = 0

    def no_break(match):
        nonlocal changed
        inner, count = SPACE_BEFORE_SIGN.subn("&#xa0;", match.group(2))
        changed += count
        return match.group(1) + inner + match.group(3)

    text = TRANSLATION.sub(no_break, text)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    print(f"{changed} space(s) made no-break", file=sys.stderr)


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "list":
        list_messages(sys.argv[2], "--all" in sys.argv[3:])
    elif len(sys.argv) == 4 and sys.argv[1] == "fill":
        sys.exit(fill(sys.argv[2], sys.argv[3]))
    elif len(sys.argv) == 3 and sys.argv[1] == "spacing":
        spacing(sys.argv[2])
    else:
        sys.exit(__doc__)
