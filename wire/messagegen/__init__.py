"""The generator of the C++ side of the controller protocol from its description,
wire/messages.json; run through wire/generate_messages.py."""
