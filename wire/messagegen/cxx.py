"""What the writers of the generated files share: the C++ types and sizes of the fields."""

from __future__ import annotations

from typing import Optional

from .model import SCALARS, Description, Field, Record


class CxxWriter:
    """Base of the writers: the description, and C++ names, types and sizes of its fields."""

    def __init__(self, description: Description) -> None:
        self.d = description

    def item_type(self, f: Field) -> str:
        """The C++ type of one item of group `f`."""
        if f.cxx_item:
            return f.cxx_item
        return SCALARS[f.item][1] if f.item in SCALARS else f.item

    def item_size(self, f: Field) -> int:
        """Bytes of one item of group `f` without the items of its own groups."""
        if f.item in SCALARS:
            return SCALARS[f.item][0]
        size = sum(SCALARS[i.type][0] for i in self.d.items[f.item].fields)
        return size + sum(SCALARS[n.count][0] for n in f.nested)

    def size_expression(self, f: Field) -> str:
        """The bytes of one item of `f` as C++: its constant, if it has one."""
        return f.size_constant or str(self.item_size(f))

    def member_type(self, f: Field) -> str:
        """The C++ type of the member that holds `f`."""
        if f.is_group:
            item = f.item_struct["name"] if f.item_struct else self.item_type(f)
            if f.max is not None:
                return f"std::array<{item}, {f.max}>"
            return f"std::vector<{item}>"
        if f.enum:
            return f.enum
        if f.is_choice:
            return "bool"
        return SCALARS[f.type][1]

    def member_declaration(self, f: Field) -> str:
        """The member declaration of `f` with its starting value."""
        declared = f"{self.member_type(f)} {f.cxx}"
        if f.is_group:
            return declared + ("{};" if f.max is not None else ";")
        if f.enum:
            return f"{declared} = {f.enum}::{f.default};"
        if f.type == "text":
            return declared + ";"
        if f.is_choice or f.type in ("bool8", "flag"):
            return f"{declared} = false;"
        return f"{declared} = 0;"

    def shared(self, record: Record) -> bool:
        """Whether several message types carry `record` (its encoder then takes the type)."""
        return len(record.uses) > 1

    def group_pieces(self, record: Record) -> Optional[Field]:
        """The group of `record` that is written in pieces, if any."""
        return next((f for f in record.fields if f.pieces), None)
