"""Writes MessageFields.h (visitFields: every field of a record by name) and MessageExamples.h
(the description's examples and the distinct-value examples, as records)."""

from __future__ import annotations

import json
from typing import Any, Dict, List, Optional, Tuple

from .cxx import CxxWriter
from .model import SCALARS, Description, Field, Message, Record, camel
from .text import BANNER, NAMESPACE, comment, cxx_float, string_literal

# The visitor and the index of each depth of groups in visitFields.
VISITORS = ("visitor", "item", "pair")
INDICES = ("i", "j", "k")


class ExamplesWriter(CxxWriter):
    """The field visitor and the examples as C++ text."""

    def fields_h(self) -> str:
        """The text of MessageFields.h."""
        lines = [BANNER, "#pragma once", "", "#include <algorithm>", "",
                 '#include "wire/MessageRecords.h"', "", f"namespace {NAMESPACE} {{", ""]
        lines += comment("visitFields(record, visitor) calls the visitor for every field of the "
                         "record, named as in the description, in the order the protocol vectors "
                         "list them (writing order; the items of a group of records in the "
                         "record's own order): visitor.integer(name, long long) for int8, uint8 "
                         "and int32 fields (an enum as its code), number(name, float), "
                         "flag(name, bool), text(name, const std::string&), integers(name, count, "
                         "at) for a group of integers, at(i) giving element i, and records(name, "
                         "count, each) for a group of records, each(visitor, i) visiting element "
                         "i on a visitor for it. A choice lists the fields of its case only.")
        lines.append("")
        for record in list(self.d.items.values()) + list(self.d.records.values()):
            lines += ["template <typename Visitor>",
                      f"void visitFields(const {record.name}& record, Visitor& visitor) {{"]
            lines += self.visit_fields(record, "record", "    ")
            lines += ["}", ""]
        lines += [f"}}  // namespace {NAMESPACE}", ""]
        return "\n".join(lines)

    def visit_fields(self, record: Record, base: str, indent: str) -> List[str]:
        """The visitor calls for the fields of `record` (the expression `base`), in vector order:
        an item record's fields in their own order, a message's in writing order with a choice's
        byte listed before or after the fields of its case."""
        lines: List[str] = []
        fields = record.members if record.item_record else None
        if fields is not None:
            for name in fields:
                lines += self.visit_one(record.field_named(name), f"{base}.", indent)
            return lines
        for f in record.fields:
            if f.is_choice:
                if f.listed == "before":
                    lines += self.visit_one(f, f"{base}.", indent)
                lines += self.visit_choice(record, f, base, indent)
                if f.listed == "after":
                    lines += self.visit_one(f, f"{base}.", indent)
            else:
                lines += self.visit_one(f, f"{base}.", indent)
        return lines

    def visit_choice(self, record: Record, f: Field, base: str, indent: str) -> List[str]:
        """The visitor calls for the fields of the case `base`'s choice `f` holds."""
        chosen = {c.name: c for c in f.choice_fields}
        lines = []
        if f.enum:
            lines.append(f"{indent}switch ({base}.{f.cxx}) {{")
            for case in f.cases:
                lines.append(f"{indent}    case {case.value}:")
                for name in case.fields:
                    lines += self.visit_one(chosen[name], f"{base}.", indent + "        ")
                lines.append(f"{indent}        break;")
            return lines + [f"{indent}}}"]
        for case in f.cases:
            if case.fields:
                test = f"{base}.{f.cxx}" if case.json_value else f"!{base}.{f.cxx}"
                lines.append(f"{indent}if ({test}) {{")
                for name in case.fields:
                    lines += self.visit_one(chosen[name], f"{base}.", indent + "    ")
                lines.append(f"{indent}}}")
        return lines

    def visit_one(self, f: Field, prefix: str, indent: str, depth: int = 0) -> List[str]:
        """The visitor call for field `f` of `prefix`; a group's items are visited on the visitor
        of the next depth."""
        visitor = VISITORS[depth]
        value = f"{prefix}{f.cxx}"
        if f.is_group:
            if f.max is not None:
                count = f"std::clamp({prefix}{camel(f.count_member or '')}, 0, {f.max})"
            else:
                count = f"static_cast<int32_t>({value}.size())"
            index = INDICES[depth]
            if f.item in SCALARS:
                return [f"{indent}{visitor}.integers(\"{f.name}\", {count}, "
                        f"[&](int32_t {index}) {{",
                        f"{indent}    return static_cast<long long>({value}[{index}]);",
                        f"{indent}}});"]
            element = f"{value}[{index}]"
            fields_of = (f"{element}.{f.item_struct['record_member']}" if f.item_struct
                         else element)
            inner = VISITORS[depth + 1]
            lines = [f"{indent}{visitor}.records(\"{f.name}\", {count}, [&](auto& {inner}, "
                     f"int32_t {index}) {{",
                     f"{indent}    visitFields({fields_of}, {inner});"]
            for n in f.nested:
                lines += self.visit_one(n, f"{element}.", indent + "    ", depth + 1)
            return lines + [f"{indent}}});"]
        if f.type in ("bool8", "flag") or (f.is_choice and not f.enum):
            return [f"{indent}{visitor}.flag(\"{f.name}\", {value});"]
        if f.type == "float32":
            return [f"{indent}{visitor}.number(\"{f.name}\", {value});"]
        if f.type == "text":
            return [f"{indent}{visitor}.text(\"{f.name}\", {value});"]
        return [f"{indent}{visitor}.integer(\"{f.name}\", static_cast<long long>({value}));"]

    def examples_h(self) -> str:
        """The text of MessageExamples.h."""
        lines = [BANNER, "#pragma once", "", '#include "wire/MessageRecords.h"', "",
                 f"namespace {NAMESPACE} {{", ""]
        lines += comment("The examples of the description, in its order: sink(message, "
                         "direction, note, type, record) for each, with a record holding the "
                         "example's fields (the others as a record starts).")
        lines += ["template <typename Sink>", "void forEachExample(Sink& sink) {"]
        for message in self.d.messages:
            for direction, record in message.directions.items():
                for m, d, example in record.examples:
                    if m is message and d == direction:
                        lines += self.example_block(record, message, direction,
                                                    example["note"], example["fields"])
        lines += ["}", ""]
        lines += comment("One example for every message, direction and case of a choice whose "
                         "fields all hold values distinct from each other (and groups of two or "
                         "three items), so that a field written in the wrong place or order "
                         "shows.")
        lines += ["template <typename Sink>", "void forEachDistinctExample(Sink& sink) {"]
        for message in self.d.messages:
            for direction, record in message.directions.items():
                for note, values in self.distinct(record):
                    lines += self.example_block(record, message, direction, note, values)
        lines += ["}", "", f"}}  // namespace {NAMESPACE}", ""]
        return "\n".join(lines)

    def example_block(self, record: Record, message: Message, direction: str, note: str,
                      values: Dict[str, Any]) -> List[str]:
        """One block of forEachExample: a record filled from `values`, handed to the sink."""
        lines = ["    {", f"        {record.name} record;"]
        for f in record.every_field():
            if f.name in values:
                lines += self.assign(record, f, values[f.name], "record", "        ")
        literal = string_literal(note)
        call = (f'        sink("{message.name}", "{direction}", {literal[0]} '
                f"MessageType::{message.name}, record);")
        if len(literal) == 1 and len(call) <= 100:
            return lines + [call, "    }"]
        lines += [f'        sink("{message.name}", "{direction}",']
        lines += [f"             {chunk}" for chunk in literal]
        lines += [f"             MessageType::{message.name}, record);", "    }"]
        return lines

    def literal(self, f: Field, value: Any) -> str:
        """`value` of an example as a C++ literal for field `f`."""
        if f.enum:
            names = {v[1]: v[0] for v in self.d.enums[f.enum][1]}
            return f"{f.enum}::{names[value]}" if value in names else \
                f"static_cast<{f.enum}>({value})"
        if f.type in ("bool8", "flag") or f.is_choice:
            return "true" if value else "false"
        if f.type == "float32":
            return cxx_float(value)
        if f.type == "text":
            return json.dumps(value)
        return str(value)

    def assign(self, record: Record, f: Field, value: Any, base: str, indent: str) -> List[str]:
        """The statements that set field `f` of `base` to the example's `value`; a group is
        sized first (its count member or its vector)."""
        target = f"{base}.{f.cxx}"
        if not f.is_group:
            return [f"{indent}{target} = {self.literal(f, value)};"]
        lines = []
        if f.max is not None:
            lines.append(f"{indent}{base}.{camel(f.count_member or '')} = {len(value)};")
        else:
            lines.append(f"{indent}{target}.resize({len(value)});")
        for i, element in enumerate(value):
            slot = f"{target}[{i}]"
            if f.item in SCALARS:
                lines.append(f"{indent}{slot} = {element};")
                continue
            item = self.d.items[f.item]
            fields_of = f"{slot}.{f.item_struct['record_member']}" if f.item_struct else slot
            for name in item.members:
                if name in element:
                    lines.append(f"{indent}{fields_of}.{camel(name)} = "
                                 f"{self.literal(item.field_named(name), element[name])};")
            for n in f.nested:
                pairs = element.get(n.name, [])
                lines.append(f"{indent}{slot}.{n.cxx}.resize({len(pairs)});")
                nested_item = self.d.items[n.item]
                for j, pair in enumerate(pairs):
                    for name in nested_item.members:
                        if name in pair:
                            lines.append(
                                f"{indent}{slot}.{n.cxx}[{j}].{camel(name)} = "
                                f"{self.literal(nested_item.field_named(name), pair[name])};")
        return lines

    def distinct(self, record: Record) -> List[Tuple[str, Dict[str, Any]]]:
        """Examples whose fields all differ: one per case of the record's choice."""
        choice = record.choice()
        cases = choice.cases if choice else [None]
        examples = []
        for case in cases:
            values = Distinct(self.d)
            fields: Dict[str, Any] = {}
            for f in record.every_field():
                if choice and f in choice.choice_fields and f.name not in case.fields:
                    continue
                if f is choice:
                    fields[f.name] = case.json_value
                else:
                    fields[f.name] = values.of(f)
            note = "distinct values" + (f", {choice.name} {case.label}" if case else "")
            examples.append((note, fields))
        return examples


class Distinct:
    """Field values that differ from each other and read differently when their bytes are
    reversed or taken for another type."""

    def __init__(self, description: Description) -> None:
        self.d = description
        self.k = 0

    def next(self) -> int:
        self.k += 1
        return self.k

    def scalar(self, wire_type: str, enum: Optional[str] = None) -> Any:
        """The next value for a field of `wire_type`; an enum's last value."""
        k = self.next()
        sign = 1 if k % 2 else -1
        if enum:
            return self.d.enums[enum][1][-1][1]
        if wire_type == "int8":
            return sign * (k + 2)
        if wire_type == "uint8":
            return 200 + k
        if wire_type in ("bool8", "flag"):
            return k % 2 == 1
        if wire_type == "int32":
            return sign * (1000000 + 1111 * k)
        if wire_type == "float32":
            return sign * 1.5 * k
        return f"text {k}"

    def record(self, record: Record) -> Dict[str, Any]:
        """Values for every field of an item record."""
        return {name: self.scalar(record.field_named(name).type) for name in record.members}

    def of(self, f: Field) -> Any:
        """Values for field `f`: a scalar, or the items of a group (three integers, or two
        records whose own groups hold one and two items)."""
        if not f.is_group:
            return self.scalar(f.type, f.enum)
        size = 3 if f.item in SCALARS else 2
        if f.item in SCALARS:
            return [self.scalar(f.item) for _ in range(size)]
        items = []
        for i in range(size):
            element = self.record(self.d.items[f.item])
            for n in f.nested:
                element[n.name] = [self.record(self.d.items[n.item]) for _ in range(i + 1)]
            items.append(element)
        return items
