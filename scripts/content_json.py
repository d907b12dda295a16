"""How the generated content's JSON is laid out (scripts/make-scenes, scripts/make-models): short
objects and arrays on one line, longer ones one member a line, so that a change to a scene or a
model reads as a change of a few lines."""
import json


def dump(value, indent=0, width=100):
    """JSON with short objects and arrays kept on one line."""
    flat = json.dumps(value, ensure_ascii=False, separators=(", ", ": "))
    if len(flat) + indent <= width or not isinstance(value, (dict, list)) or not value:
        return flat
    pad = " " * (indent + 2)
    if isinstance(value, list):
        items = [pad + dump(v, indent + 2, width) for v in value]
        return "[\n" + ",\n".join(items) + "\n" + " " * indent + "]"
    items = []
    for k, v in value.items():
        items.append(pad + json.dumps(k, ensure_ascii=False) + ": " + dump(v, indent + 2, width))
    return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"
