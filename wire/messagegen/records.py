"""Writes MessageType.h, SensorKinds.h, MessageRecords.h and MessageRecords.cpp: the message
types, the sensor kinds, the records and their encoders and decoders."""

from __future__ import annotations

from typing import Callable, Dict, List, Optional

from .cxx import CxxWriter
from .model import HEADER_SIZE, SCALARS, Field, Record, camel
from .text import BANNER, NAMESPACE, aligned, comment


class RecordsWriter(CxxWriter):
    """The message types, sensor kinds, records and codecs as C++ text."""

    def message_type_h(self) -> str:
        """The text of MessageType.h, its enumerators in code order."""
        rows = []
        for m in sorted(self.d.messages, key=lambda m: m.code):
            rows.append((f"{m.name} = {m.code},", m.doc))
        lines = [BANNER, "#pragma once", "", "#include <cstdint>", "",
                 f"namespace {NAMESPACE} {{", ""]
        lines += comment("The application message types: the value of byte 0 of every message "
                         "between a controller and the simulator. Type 0 is reserved for the "
                         "library's own control messages.")
        lines.append("enum class MessageType : int8_t {")
        lines += aligned(rows, "    ")
        lines += ["};", "",
                  "// The value of `type` as returned by Connection::nextMessage, for comparisons "
                  "and switches.",
                  "constexpr int toInt(MessageType type) {",
                  "    return static_cast<int>(type);", "}", "",
                  f"}}  // namespace {NAMESPACE}", ""]
        return "\n".join(lines)

    def sensor_kinds_h(self) -> str:
        """The text of SensorKinds.h."""
        kinds = self.d.sensor_kinds
        most = max((len(k.wire) for k in kinds), default=0)
        fewest = min((len(k.wire) for k in kinds), default=0)
        lines = [BANNER, "#pragma once", "", "#include <array>", "#include <cstdint>",
                 "#include <string>", "", f"namespace {NAMESPACE} {{", ""]
        lines += self.enum_lines("SensorKind", kinds_note=True)
        codes = " || ".join(f"code == {k.code}" for k in kinds) or "false"
        lines += ["// Whether `code` is one of the kinds above.",
                  "constexpr bool isSensorKind(int code) {", f"    return {codes};", "}", "",
                  "// The most and the fewest parameters a kind takes.",
                  f"constexpr int kMaxSensorParameters = {most};",
                  f"constexpr int kMinSensorParameters = {fewest};", ""]
        lines += comment("One sensor kind as a script and the wire know it. Parameters are "
                         "named as the AddSensorRequest fields they fill; the unused entries "
                         "of the arrays are null.")
        lines += ["struct SensorKindInfo {"]
        lines += aligned([
            ("SensorKind kind;", "its code byte in AddSensor"),
            ("const char* name;", "the enumerator's name"),
            ("const char* scriptName;", "the kind word of orvex::add_sensor"),
            ("const char* description;", "what it is, in a few words"),
            ("int parameterCount;", ""),
        ], "    ")
        lines += ["    // The order in which orvex::add_sensor takes them after the sensor name.",
                  "    std::array<const char*, kMaxSensorParameters> arguments;",
                  "    // The order in which AddSensor writes them.",
                  "    std::array<const char*, kMaxSensorParameters> wireOrder;", "};", ""]

        def names(values: List[str]) -> str:
            padded = [f'"{v}"' for v in values] + ["nullptr"] * (most - len(values))
            return "{" + ", ".join(padded) + "}"

        lines += ["// Every kind, in code order.",
                  f"inline constexpr std::array<SensorKindInfo, {len(kinds)}> kSensorKinds = {{{{"]
        for k in kinds:
            lines.append(f'    {{SensorKind::{k.name}, "{k.name}", "{k.script_name}", '
                         f'"{k.doc}", {len(k.wire)},')
            lines.append(f"     {names(k.arguments)},")
            lines.append(f"     {names(k.wire)}}},")
        lines += ["}};", "",
                  "// The kind with this code byte, or nullptr.",
                  "constexpr const SensorKindInfo* findSensorKind(int code) {",
                  "    for (const SensorKindInfo& info : kSensorKinds) {",
                  "        if (static_cast<int>(info.kind) == code) {",
                  "            return &info;", "        }", "    }", "    return nullptr;", "}", "",
                  "// The kind whose script word is exactly `word` (case-sensitive), or nullptr.",
                  "inline const SensorKindInfo* findSensorKindByWord(const std::string& word) {",
                  "    for (const SensorKindInfo& info : kSensorKinds) {",
                  "        if (word == info.scriptName) {",
                  "            return &info;", "        }", "    }", "    return nullptr;", "}", "",
                  f"}}  // namespace {NAMESPACE}", ""]
        return "\n".join(lines)

    def enum_lines(self, name: str, kinds_note: bool = False) -> List[str]:
        """The declaration of the enum `name`; the sensor kinds note their wire parameters."""
        doc, values = self.d.enums[name]
        rows = []
        for value_name, value, value_doc in values:
            note = value_doc
            if kinds_note:
                kind = next(k for k in self.d.sensor_kinds if k.name == value_name)
                note = f"{value_doc}: {', '.join(kind.wire)}"
            rows.append((f"{value_name} = {value},", note))
        return comment(doc) + [f"enum class {name} : uint8_t {{"] + aligned(rows, "    ") + [
            "};", ""]

    def records_h(self) -> str:
        """The text of MessageRecords.h."""
        lines = [BANNER, "#pragma once", "", "#include <array>", "#include <cstdint>",
                 "#include <string>", "#include <vector>", "", '#include "wire/MessageType.h"',
                 '#include "wire/NetMessage.h"', '#include "wire/SensorKinds.h"', "",
                 f"namespace {NAMESPACE} {{", ""]
        for name in self.d.enums:
            if name != "SensorKind":
                lines += self.enum_lines(name)
        for name, (value, doc) in self.d.constants.items():
            lines += comment(doc) + [f"constexpr int32_t {name} = {value};"]
        lines.append("")
        for item in self.d.items.values():
            lines += self.struct_lines(item)
        for record in self.d.records.values():
            for f in record.every_field():
                if f.pieces:
                    lines += self.piece_constants(record, f)
        for direction, title in (("request", "Requests, controller to simulator"),
                                 ("answer", "Answers, simulator to controller")):
            lines += [f"// ---- {title} ----", ""]
            for record in self.d.records.values():
                if record.uses[0][1] == direction:
                    lines += self.struct_lines(record)
        lines += ["// ---- Encoding and decoding ----", ""]
        lines += comment("`encode` starts the message (begin with its type), appends the fields "
                         "in writing order and the tail byte 2; the length field is written by "
                         "Connection::send. `decode` takes the fields off a message whose tail "
                         "byte has already been taken, in the reverse of the writing order, by "
                         "the rules of NetMessage: a field missing from a short message reads as "
                         "0. A decode that returns bool returns false for a message that cannot "
                         "be what it claims; the others cannot fail.")
        for record in self.d.records.values():
            lines += self.declarations(record)
        lines += ["", f"}}  // namespace {NAMESPACE}", ""]
        return "\n".join(lines)

    def struct_lines(self, record: Record) -> List[str]:
        """The struct of `record`, its members in declaration order."""
        lines = comment(record.doc) if record.doc else []
        lines.append(f"struct {record.name} {{")
        for f in record.every_field():
            if f.item_struct:
                inner = f.item_struct
                lines.append(f"    struct {inner['name']} {{")
                rows = [(f"{f.item} {inner['record_member']};", "")]
                rows += [(f"std::vector<{n.item}> {n.cxx};", n.doc) for n in f.nested]
                lines += aligned(rows, "        ")
                lines.append("    };")
        rows = []
        for member in record.members:
            counted = next((f for f in record.every_field() if f.count_member == member), None)
            if counted:
                rows.append((f"int32_t {camel(member)} = 0;",
                             f"items in {counted.cxx}, 0 .. {counted.max}"))
            else:
                f = record.field_named(member)
                assert f is not None
                rows.append((self.member_declaration(f), f.doc))
        lines += aligned(rows, "    ")
        return lines + ["};", ""]

    def piece_constants(self, record: Record, f: Field) -> List[str]:
        """The size constants of a group written in pieces."""
        item = self.d.items[f.item]
        rest = [g for g in record.fields if g is not f]
        overhead = HEADER_SIZE + SCALARS[f.count][0] + sum(SCALARS[g.type][0] for g in rest) + 1
        lines = comment(f"The bytes of {record.name} beside its {f.name}: the header, the "
                        f"{f.name} count, {', '.join(g.name for g in rest)} and the tail.")
        lines.append(f"constexpr int32_t {f.pieces['overhead_constant']} = {overhead};")
        parts = ", ".join(i.name for i in item.fields)
        nested = ", ".join(f"the {n.name} count" for n in f.nested)
        lines += comment(f"The bytes of one of its {f.name} without the items of its "
                         f"{' and '.join(n.name for n in f.nested)} ({parts}, {nested}).")
        lines.append(f"constexpr int32_t {f.size_constant} = {self.item_size(f)};")
        for n in f.nested:
            if n.size_constant:
                parts = ", ".join(i.name for i in self.d.items[n.item].fields)
                lines += [f"// The bytes of one {n.name} item ({parts}).",
                          f"constexpr int32_t {n.size_constant} = {self.item_size(n)};"]
        return lines + [""]

    def declarations(self, record: Record) -> List[str]:
        """The encode and decode declarations of `record`, with what they do beyond the
        common rules: clamped counts, and why a decode returns false."""
        result = "bool" if record.can_refuse() else "void"
        lines = []
        if self.shared(record):
            types = [m.name for m, _ in record.uses]
            listed = ", ".join(types[:-1]) + " or " + types[-1]
            lines.append(f"// `type` is {listed}.")
        for f in record.every_field():
            if f.is_group and f.max is not None:
                lines += comment(f"Writes {f.cxx}[0 .. {camel(f.count_member or '')}); a "
                                 f"{camel(f.count_member or '')} outside 0 .. {f.max} is "
                                 "clamped.")
        if self.shared(record):
            lines.append(f"void encode(MessageType type, const {record.name}& record, "
                         "NetMessage& out);")
        else:
            lines.append(f"void encode(const {record.name}& record, NetMessage& out);")
        reasons = []
        clamped = [f.name for f in record.every_field() if f.is_group and f.room == "clamp"]
        if clamped:
            lines += comment(f"A count of {' or '.join(clamped)} beyond what the message still "
                             "holds after its header stops at the header, so no header byte "
                             "becomes an element.")
        for f in record.every_field():
            if f.is_choice and f.unknown == "refuse":
                codes = " and ".join(str(c.byte) for c in f.cases)
                reasons.append(f"a {f.name} byte other than {codes}")
            elif f.is_group and f.room != "clamp" and not f.pieces:
                reasons.append(f"a {f.name} count below 0" +
                               (f" or above {f.max}" if f.max is not None else "") +
                               (" or more than the message holds" if f.room == "refuse" else ""))
        f = self.group_pieces(record)
        if f:
            reasons.append(f"the reasons of {f.pieces['take_head']} and {f.pieces['take_item']}")
        if reasons:
            lines += comment("False for " + ", or ".join(reasons) + ".")
        lines.append(f"{result} decode(NetMessage& in, {record.name}& record);")
        if f:
            lines += self.piece_declarations(record, f, ";")
        return lines

    def piece_signatures(self, record: Record, f: Field) -> Dict[str, str]:
        """The signatures of the piece functions of group `f`, by piece."""
        item = self.d.items[f.item]
        p = f.pieces
        rest = [g for g in record.fields if g is not f]
        nested_in = "".join(f", const {n.item}* {n.cxx}, int32_t {n.cxx}Count" for n in f.nested)
        nested_out = "".join(f", std::vector<{n.item}>& {n.cxx}" for n in f.nested)
        rest_in = "".join(f", {self.member_type(g)} {g.cxx}" for g in rest)
        rest_out = "".join(f", {self.member_type(g)}& {g.cxx}" for g in rest)
        item_name = camel(item.name[0].lower() + item.name[1:])
        return {
            "begin": f"void {p['begin']}(NetMessage& out)",
            "append": f"void {p['append']}(NetMessage& out, const {item.name}& {item_name}"
                      f"{nested_in})",
            "finish": f"void {p['finish']}(NetMessage& out, int32_t {f.cxx}Count{rest_in})",
            "take_head": f"bool {p['take_head']}(NetMessage& in{rest_out}, int32_t& "
                         f"{f.cxx}Count)",
            "take_item": f"bool {p['take_item']}(NetMessage& in, {item.name}& {item_name}"
                         f"{nested_out})",
        }

    def piece_declarations(self, record: Record, f: Field, end: str) -> List[str]:
        """The declarations of the piece functions of group `f`, with their contract."""
        s = self.piece_signatures(record, f)
        lines = comment(f"{record.name} piece by piece, so that a writer can decide how many "
                        f"{f.name} fit (see {f.size_constant}): begin, one append per item, "
                        f"element 0 first, then finish with the count. A reader takes the "
                        f"fields after the {f.name} and their count, false for a count the "
                        f"message cannot hold, then one item at a time, the last first; taking "
                        f"an item replaces its {', '.join(n.name for n in f.nested)} (storage "
                        "reused) and is false for a count the message cannot hold.")
        for key in ("begin", "append", "finish", "take_head", "take_item"):
            lines.append(s[key] + end)
        return lines

    def records_cpp(self) -> str:
        """The text of MessageRecords.cpp."""
        lines = [BANNER, '#include "wire/MessageRecords.h"', "", "#include <algorithm>", "",
                 f"namespace {NAMESPACE} {{", "", "namespace {", "",
                 "int8_t popSigned(NetMessage& in) {",
                 "    return static_cast<int8_t>(in.popByte());", "}", "",
                 "void finish(NetMessage& out) {", "    out.pushByte(NetMessage::kTail);", "}",
                 "",
                 "// Bytes of payload still in `in` after its header.",
                 "int32_t payloadLeft(const NetMessage& in) {",
                 "    return std::max(in.length - NetMessage::kHeaderSize, 0);", "}", "",
                 "// `count`, but not below 0 and no more items of `itemSize` bytes than `in`",
                 "// still holds after its header, so that no header byte becomes an item.",
                 "[[maybe_unused]] int32_t withinRoom(int32_t count, const NetMessage& in, "
                 "int32_t itemSize) {",
                 "    return std::clamp(count, 0, payloadLeft(in) / itemSize);", "}", "",
                 "}  // namespace", ""]
        for record in self.d.records.values():
            lines += self.codec(record)
        lines += [f"}}  // namespace {NAMESPACE}", ""]
        return "\n".join(lines)

    def push(self, wire_type: str, value: str) -> str:
        """The statement that appends `value` as a field of `wire_type`."""
        if wire_type in ("int8", "uint8"):
            return f"out.pushByte(static_cast<uint8_t>({value}));"
        if wire_type in ("bool8", "flag"):
            return f"out.pushByte({value} ? 1 : 0);"
        if wire_type == "int32":
            return f"out.pushInt({value});"
        if wire_type == "float32":
            return f"out.pushFloat({value});"
        return f"out.pushString({value});"

    def pop(self, f: Field, target: str) -> str:
        """The statement that takes field `f` off `in` into `target`."""
        t = f.type
        if f.enum:
            return f"{target} = static_cast<{f.enum}>(in.popByte());"
        return {
            "int8": f"{target} = popSigned(in);",
            "uint8": f"{target} = in.popByte();",
            "bool8": f"{target} = in.popByte() != 0;",
            "flag": f"{target} = in.popByte() == 1;",
            "int32": f"{target} = in.popInt();",
            "float32": f"{target} = in.popFloat();",
            "text": f"in.popString({target});",
        }[t]

    def pop_count(self, count_type: str) -> str:
        """The expression that takes a group count of `count_type` off `in`."""
        return "popSigned(in)" if count_type == "int8" else "in.popInt()"

    def push_count(self, count_type: str, value: str) -> str:
        """The statement that appends a group count of `count_type`."""
        return self.push("uint8" if count_type == "int8" else "int32", value)

    def codec(self, record: Record) -> List[str]:
        """The encode and decode definitions of `record` (and its pieces)."""
        lines: List[str] = []
        pieces = self.group_pieces(record)
        if pieces:
            lines += self.piece_codec(record, pieces)
        if self.shared(record):
            lines.append(f"void encode(MessageType type, const {record.name}& record, "
                         "NetMessage& out) {")
            begin = "out.begin(type);"
        else:
            lines.append(f"void encode(const {record.name}& record, NetMessage& out) {{")
            begin = f"out.begin(MessageType::{record.uses[0][0].name});"
        if pieces:
            lines += self.encode_by_pieces(record, pieces)
        else:
            lines.append(f"    {begin}")
            lines += self.encode_fields(record.fields, lambda f: f"record.{f.cxx}", "    ")
            lines.append("    finish(out);")
        lines += ["}", ""]
        refuses = record.can_refuse()
        lines.append(f"{'bool' if refuses else 'void'} decode(NetMessage& in, "
                     f"{record.name}& record) {{")
        if pieces:
            lines += self.decode_by_pieces(record, pieces)
        else:
            lines += self.decode_fields(record.fields, lambda f: f"record.{f.cxx}", "    ", 0)
            if refuses:
                lines.append("    return true;")
        lines += ["}", ""]
        return lines

    def encode_fields(self, fields: List[Field], at: Callable[[Field], str],
                      indent: str) -> List[str]:
        """The statements that append `fields` in writing order; `at` gives a field's member."""
        lines: List[str] = []
        for f in fields:
            if f.is_choice:
                lines += self.encode_choice(f, at, indent)
            elif f.is_group:
                lines += self.encode_group(f, at, indent)
            else:
                lines.append(indent + self.push(f.type, at(f)))
        return lines

    def encode_choice(self, f: Field, at: Callable[[Field], str], indent: str) -> List[str]:
        """The statements that append the fields of the chosen case, then the choice byte."""
        chosen = {c.name: c for c in f.choice_fields}
        lines: List[str] = []
        if f.enum:
            lines.append(f"{indent}switch ({at(f)}) {{")
            for case in f.cases:
                lines.append(f"{indent}    case {case.value}:")
                lines += self.encode_fields([chosen[n] for n in case.fields], at,
                                            indent + "        ")
                lines.append(f"{indent}        break;")
            lines.append(f"{indent}}}")
            lines.append(indent + self.push("uint8", at(f)))
            return lines
        true_case = next(c for c in f.cases if c.json_value)
        false_case = next(c for c in f.cases if not c.json_value)
        for keyword, case in ((f"if ({at(f)}) {{", true_case), ("} else {", false_case)):
            lines.append(indent + keyword)
            lines += self.encode_fields([chosen[n] for n in case.fields], at, indent + "    ")
            lines.append(f"{indent}    out.pushByte({case.byte});")
        return lines + [f"{indent}}}"]

    def count_name(self, f: Field) -> str:
        """The local variable that holds the item count of group `f`."""
        return f"{f.cxx}Count"

    def encode_group(self, f: Field, at: Callable[[Field], str], indent: str) -> List[str]:
        """The statements that append the items of group `f` and their count."""
        n = self.count_name(f)
        container = at(f)
        if f.max is not None:
            count_member = at(Field(f.count_member or "", "int32"))
            lines = [f"{indent}const int32_t {n} = std::clamp({count_member}, 0, {f.max});"]
        else:
            lines = [f"{indent}const int32_t {n} = static_cast<int32_t>({container}.size());"]
        loop = (f"for (int32_t i = 0; i < {n}; ++i) {{" if f.element0 == "first"
                else f"for (int32_t i = {n} - 1; i >= 0; --i) {{")
        lines.append(indent + loop)
        lines += self.encode_item(f, f"{container}[i]", indent + "    ")
        lines.append(f"{indent}}}")
        lines.append(indent + self.push_count(f.count, n))
        return lines

    def encode_item(self, f: Field, element: str, indent: str) -> List[str]:
        """The statements that append one item of group `f`."""
        if f.item in SCALARS:
            return [indent + self.push(f.item, element)]
        item = self.d.items[f.item]
        return [indent + self.push(item.field_named(name).type, f"{element}.{camel(name)}")
                for name in f.item_layout]

    def decode_fields(self, fields: List[Field], at: Callable[[Field], str], indent: str,
                      depth: int) -> List[str]:
        """The statements that take `fields` off in the reverse of their writing order."""
        lines: List[str] = []
        for f in reversed(fields):
            if f.is_choice:
                lines += self.decode_choice(f, at, indent)
            elif f.is_group:
                lines += self.decode_group(f, at, indent)
            else:
                lines.append(indent + self.pop(f, at(f)))
        return lines

    def decode_choice(self, f: Field, at: Callable[[Field], str], indent: str) -> List[str]:
        """The statements that take the choice byte off, then the fields of its case; the
        groups of every case start empty."""
        chosen = {c.name: c for c in f.choice_fields}
        lines: List[str] = []
        for g in f.choice_fields:
            if g.is_group:
                lines.append(indent + self.empty_group(g, at))
        if f.enum:
            lines.append(indent + self.pop(f, at(f)))
            lines.append(f"{indent}switch ({at(f)}) {{")
            for case in f.cases:
                lines += self.case_lines(f"case {case.value}:",
                                         [chosen[n] for n in case.fields], [], at, indent)
            if f.unknown == "refuse":
                lines += [f"{indent}    default:", f"{indent}        return false;"]
            return lines + [f"{indent}}}"]
        form = f"{f.cxx}Byte"
        lines.append(f"{indent}const uint8_t {form} = in.popByte();")
        lines.append(f"{indent}switch ({form}) {{")
        for case in f.cases:
            lines += self.case_lines(f"case {case.byte}:", [chosen[n] for n in case.fields],
                                     [f"{at(f)} = {case.value};"], at, indent)
        lines += [f"{indent}    default:", f"{indent}        {at(f)} = false;",
                  f"{indent}        return false;", f"{indent}}}"]
        return lines

    def case_lines(self, label: str, fields: List[Field], first: List[str],
                   at: Callable[[Field], str], indent: str) -> List[str]:
        """One case of a decoding switch; in braces when it declares a group's count."""
        braces = any(f.is_group for f in fields)
        inner = indent + "        "
        body = [inner + line for line in first]
        body += self.decode_fields(fields, at, inner, 0) + [inner + "break;"]
        if braces:
            return [f"{indent}    {label} {{"] + body + [f"{indent}    }}"]
        return [f"{indent}    {label}"] + body

    def empty_group(self, f: Field, at: Callable[[Field], str]) -> str:
        if f.max is not None:
            return f"{at(Field(f.count_member or '', 'int32'))} = 0;"
        return f"{at(f)}.clear();"

    def count_check(self, f: Field, n: str) -> Optional[str]:
        """The condition under which a decoded count is refused, if any."""
        parts = [f"{n} < 0"]
        if f.max is not None:
            parts.append(f"{n} > {f.max}")
        if f.room == "refuse":
            parts.append(f"{n} > payloadLeft(in) / {self.size_expression(f)}")
        return " || ".join(parts) if f.room != "clamp" else None

    def decode_group(self, f: Field, at: Callable[[Field], str], indent: str) -> List[str]:
        """The statements that take the count and the items of group `f` off, refusing or
        clamping the count as the group says."""
        n = self.count_name(f)
        container = at(f)
        if f.room == "clamp":
            lines = [f"{indent}const int32_t {n} = withinRoom({self.pop_count(f.count)}, in, "
                     f"{self.size_expression(f)});"]
        else:
            lines = [f"{indent}const int32_t {n} = {self.pop_count(f.count)};"]
        check = self.count_check(f, n)
        if f.max is not None:
            count_member = at(Field(f.count_member or "", "int32"))
            lines += [f"{indent}if ({check}) {{", f"{indent}    {count_member} = 0;",
                      f"{indent}    return false;", f"{indent}}}",
                      f"{indent}{count_member} = {n};"]
        else:
            if check:
                lines += [f"{indent}{container}.clear();", f"{indent}if ({check}) {{",
                          f"{indent}    return false;", f"{indent}}}"]
            lines.append(f"{indent}{container}.resize(static_cast<size_t>({n}));")
        loop = (f"for (int32_t i = {n} - 1; i >= 0; --i) {{" if f.element0 == "first"
                else f"for (int32_t i = 0; i < {n}; ++i) {{")
        lines.append(indent + loop)
        lines += self.decode_item(f, f"{container}[i]", indent + "    ")
        lines.append(f"{indent}}}")
        return lines

    def decode_item(self, f: Field, element: str, indent: str) -> List[str]:
        """The statements that take one item of group `f` off."""
        if f.item in SCALARS:
            return [indent + self.pop(Field("", f.item), element)]
        item = self.d.items[f.item]
        return [indent + self.pop(item.field_named(name), f"{element}.{camel(name)}")
                for name in reversed(f.item_layout)]

    def piece_codec(self, record: Record, f: Field) -> List[str]:
        """The definitions of the piece functions of group `f`."""
        s = self.piece_signatures(record, f)
        item = self.d.items[f.item]
        item_name = camel(item.name[0].lower() + item.name[1:])
        rest = [g for g in record.fields if g is not f]
        lines = [s["begin"] + " {", f"    out.begin(MessageType::{record.uses[0][0].name});",
                 "}", "", s["append"] + " {"]
        for name in f.item_layout:
            lines.append("    " + self.push(item.field_named(name).type,
                                            f"{item_name}.{camel(name)}"))
        for n in f.nested:
            count = f"{n.cxx}Count"
            loop = (f"for (int32_t i = 0; i < {count}; ++i) {{" if n.element0 == "first"
                    else f"for (int32_t i = {count} - 1; i >= 0; --i) {{")
            lines.append("    " + loop)
            lines += self.encode_item(n, f"{n.cxx}[i]", "        ")
            lines += ["    }", "    " + self.push_count(n.count, count)]
        lines += ["}", "", s["finish"] + " {", "    " + self.push_count(f.count, f"{f.cxx}Count")]
        lines += self.encode_fields(rest, lambda g: g.cxx, "    ")
        lines += ["    finish(out);", "}", "", s["take_head"] + " {"]
        lines += self.decode_fields(rest, lambda g: g.cxx, "    ", 0)
        n = f"{f.cxx}Count"
        lines += [f"    {n} = {self.pop_count(f.count)};",
                  "    // An unchecked count could also run a reader's loop for billions of "
                  "rounds.",
                  f"    return !({self.count_check(f, n)});", "}", "", s["take_item"] + " {"]
        for nested in reversed(f.nested):
            lines += self.decode_group(nested, lambda g: g.cxx, "    ")
        for name in reversed(f.item_layout):
            lines.append("    " + self.pop(item.field_named(name), f"{item_name}.{camel(name)}"))
        lines += ["    return true;", "}", ""]
        return lines

    def encode_by_pieces(self, record: Record, f: Field) -> List[str]:
        """The body of a whole record's encode made of its pieces."""
        p = f.pieces
        inner = f.item_struct
        rest = [g for g in record.fields if g is not f]
        nested = "".join(f", item.{n.cxx}.data(), static_cast<int32_t>(item.{n.cxx}.size())"
                         for n in f.nested)
        rest_args = "".join(f", record.{g.cxx}" for g in rest)
        return [f"    {p['begin']}(out);",
                f"    for (const {record.name}::{inner['name']}& item : record.{f.cxx}) {{",
                f"        {p['append']}(out, item.{inner['record_member']}{nested});", "    }",
                f"    {p['finish']}(out, static_cast<int32_t>(record.{f.cxx}.size()){rest_args});"]

    def decode_by_pieces(self, record: Record, f: Field) -> List[str]:
        """The body of a whole record's decode made of its pieces."""
        p = f.pieces
        inner = f.item_struct
        rest = [g for g in record.fields if g is not f]
        n = f"{f.cxx}Count"
        rest_args = "".join(f"record.{g.cxx}, " for g in rest)
        nested = "".join(f", item.{g.cxx}" for g in f.nested)
        return [f"    int32_t {n} = 0;", f"    record.{f.cxx}.clear();",
                f"    if (!{p['take_head']}(in, {rest_args}{n})) {{", "        return false;",
                "    }", f"    record.{f.cxx}.resize(static_cast<size_t>({n}));",
                f"    for (int32_t i = {n} - 1; i >= 0; --i) {{",
                f"        {record.name}::{inner['name']}& item = "
                f"record.{f.cxx}[static_cast<size_t>(i)];",
                f"        if (!{p['take_item']}(in, item.{inner['record_member']}{nested})) {{",
                "            return false;", "        }", "    }", "    return true;"]
