"""Entrena's theme: the display fields of every scene and template (colours, type, corner
radii, fill styles, placeholders), from one table of styles and one list of rules naming which
objects take which style. Used by scripts/make-scenes, which writes them into every scene and
template, those it generates and those written by hand alike. Display fields change nothing
the app does; only front ends draw them.

Colours are #RRGGBBAA. Text on its background meets WCAG 2.2 AA (4.5:1 for body text, 3:1 for
large bold text); the pairs are checked by contrast_problems() when the script runs.
"""

INK = "#1F2933FF"      # body text
MUTED = "#52606DFF"    # secondary text
WHITE = "#FFFFFFFF"
BRAND = "#0F766EFF"    # teal: headers and the main actions
AMBER = "#F5B041FF"    # pause: a warm second action
CARD = "#FFFFFFFF"
TINTED = "#E6F4F1FF"   # quiet panels
LOCKED = "#E4E7EBFF"
SCREEN = "#F4F6F8FF"   # the page's background behind everything
RING = "#D3DCE6FF"
TRACK = "#E3E9EEFF"    # the empty part of a chart's bar
MINT = "#D1FAE5FF"     # small text over the header band
RESTART = "#9B1C1CFF"  # starting again: not to be taken for continuing

# name -> (background, corner radius, text colour, font size, bold, alignment)
STYLES = {
    "header":    (BRAND, 0, WHITE, 52, True, "center"),
    "title":     (None, 0, INK, 56, True, "center"),
    "subtitle":  (None, 0, INK, 44, True, "left"),
    "caption":   (None, 0, INK, 40, True, "center"),
    "greeting":  (None, 0, INK, 50, True, "left"),
    "body":      (None, 0, INK, 40, False, "center"),
    "note":      (None, 0, MUTED, 40, False, "center"),
    "status":    (BRAND, 0, MINT, 40, False, "left"),  # a band under the header
    "tip":       (CARD, 28, INK, 40, False, "left"),
    "result":    (TINTED, 28, INK, 42, True, "center"),
    "clock":     (None, 0, INK, 64, True, "center"),
    "brand":     (None, 0, BRAND, 72, True, "center"),
    "splash":    (None, 0, WHITE, 40, True, "center"),
    "coach":     (None, 0, MUTED, 40, False, "center"),
    "primary":   (BRAND, 32, WHITE, 40, True, "center"),
    "menu-item": (CARD, 32, INK, 42, True, "center"),
    "card":      (CARD, 36, INK, 46, True, "left"),
    "secondary": (CARD, 32, BRAND, 40, True, "center"),
    "pill":      (CARD, 56, BRAND, 40, True, "center"),
    "tool":      (CARD, 28, INK, 40, True, "left"),
    "ar":        (CARD, 28, BRAND, 40, True, "left"),
    "pause":     (AMBER, 32, INK, 40, True, "center"),
    "restart":   (CARD, 32, RESTART, 40, True, "center"),
    "sheet":     (CARD, 36, INK, 40, True, "center"),
    "locked":    (LOCKED, 28, MUTED, 40, True, "left"),
    "level":     (CARD, 28, INK, 40, True, "left"),
    "field":     (None, 0, INK, 40, False, "left"),
    # The exercise screens' own (named by their objects' "theme" in make-scenes): nothing under
    # 40 units, which a phone draws at 14 px.
    "w-pill":    (CARD, 56, BRAND, 40, True, "center"),
    "w-tool":    (CARD, 28, INK, 40, True, "center"),
    "w-select":  (CARD, 28, INK, 40, True, "left"),
    "w-ar":      (CARD, 28, BRAND, 40, False, "left"),
    "w-locked":  (LOCKED, 28, MUTED, 40, True, "left"),
    "w-second":  (CARD, 32, BRAND, 40, True, "center"),
    "w-clock":   (None, 0, INK, 236, True, "center"),
    "w-caption": (None, 0, INK, 44, True, "center"),
    "w-body":    (None, 0, INK, 44, False, "center"),
    "w-backdrop": ("#1F2933B3", 0, WHITE, 40, False, "center"),  # dims what a card covers
}

# No style sets a text below this: on a 390 px wide phone the canvas is drawn at 0.361, so 40
# units are 14.4 CSS px (and the page never fits a text below it either).
MIN_FONT = 40

# Text defaults of the runtime: a Text that keeps them needs no display fields.
TEXT_DEFAULTS = {"fontSize": 40, "bold": False, "alignment": "center", "color": INK}

PLACEHOLDERS = {"Nombre": "Tu nombre", "Peso": "Por ejemplo, 70", "Altura": "Por ejemplo, 170"}

BACK_NAMES = ("Volver", "Regreso", "Mapa")


def _components(o):
    return {c["type"]: c for c in o.get("components", [])}


def _text_of(o):
    c = _components(o).get("Text")
    return c.get("text", "") if c else ""


def role(o, parent_role, top_level):
    """The style of object `o`; `parent_role` is its nearest styled button ancestor's."""
    comps = _components(o)
    name = o.get("name", "")
    text = _text_of(o)
    if "Button" in comps:
        has_image = "Image" in comps
        rect = comps.get("UiRect", {})
        sprite = comps.get("Image", {}).get("sprite", "")
        if name.endswith("Lock") or name.endswith("ArB") or sprite.endswith("_lock.svg"):
            return "locked"
        if name == "Menu" and rect.get("width", 0) <= 300:
            return "pill"
        if name.startswith(BACK_NAMES) or text.startswith("Volver") or name == "Menu":
            return "secondary"
        if text.endswith(" en RA"):
            return "ar"
        if name == "Pausa":
            return "pause"
        if name in ("Reiniciar", "SiReiniciar"):
            return "restart"
        if name in ("NoReiniciar", "OtraVez"):
            return "secondary"
        if name in ("Tiempo", "Tutorial", "Repetir", "Sonido", "Recargar", "Puntos", "Avisos"):
            return "tool"
        if text.startswith("Nivel"):
            return "level"
        if has_image and rect.get("height", 0) >= 140 and rect.get("width", 0) >= 800:
            return "card"
        if has_image and rect.get("width", 0) < 700 and name not in ("Iniciar", "Continuar"):
            return "tool"
        if top_level == "Principal":
            return "menu-item"
        return "primary"
    if parent_role:
        return parent_role
    if name in ("Fin", "Confirmar"):
        return "sheet"
    if name == "Terminado":
        return "title"
    if name == "Cabecera":
        # a band across the screen, or a title beside the menu button
        return "header" if comps.get("UiRect", {}).get("width", 0) >= 1000 else "subtitle"
    if name == "Encabezado":
        return "subtitle"
    if name == "Splash":
        return "splash"
    if name == "Coach" or text == "Entrenador":
        return "coach"
    if name == "Titulo" and top_level == "LogIn":
        return "brand"
    if name == "Titulo" and comps.get("UiRect", {}).get("height", 100) < 90:
        return "caption"
    if name in ("Titulo", "Pregunta", "Ejercicio") and "Text" in comps:
        return "title" if name == "Titulo" else "subtitle" if name == "Ejercicio" else "body"
    if name == "Hola":
        return "greeting"
    if name == "Reloj":
        return "clock"
    if name == "Estado":
        return "status"
    if name.startswith("Consejo") or name in ("Tabla", "Carpeta", "Guardado", "Version", "Idioma",
                                             "Copia"):
        return "tip"
    if name == "Resultado":
        return "result"
    if name in ("Nota", "Lema", "Texto", "Indicacion", "Ayuda"):
        return "note"
    if name.startswith("Etiqueta"):
        return "subtitle"
    return "body"


def _style_components(o, style):
    background, radius, color, size, bold, alignment = STYLES[style]
    comps = _components(o)
    name = o.get("name", "")
    if "UiRect" in comps:
        rect = comps["UiRect"]
        for key in ("color", "cornerRadius"):
            rect.pop(key, None)
        if background and "Button" in comps or background and style in (
                "header", "tip", "result", "sheet", "status", "w-backdrop"):
            rect["color"] = background
            if radius:
                rect["cornerRadius"] = radius
    if "Text" in comps:
        t = comps["Text"]
        for key in TEXT_DEFAULTS:
            t.pop(key, None)
        wanted = {"fontSize": size, "bold": bold, "alignment": alignment, "color": color}
        for key, value in wanted.items():
            if TEXT_DEFAULTS[key] != value:
                t[key] = value
    if "Image" in comps:
        image = comps["Image"]
        image.pop("fillMethod", None)
        image.pop("color", None)
        if name == "Anillo":
            image["fillMethod"] = "radial"
            image["color"] = BRAND
        elif name == "Fondo" and image.get("sprite") == "timer_ring.svg":
            image["color"] = RING
        elif name == "Barra":
            image["fillMethod"] = "vertical"
            image["color"] = BRAND
        elif name == "Pista" and image.get("sprite") == "barra.svg":
            image["color"] = TRACK
    if "InputField" in comps:
        field = comps["InputField"]
        field.pop("placeholder", None)
        if name in PLACEHOLDERS:
            field["placeholder"] = PLACEHOLDERS[name]


def apply(document):
    """Sets the display fields of every object of a scene ({"objects": [...]}) or template (one
    object), in place; returns the document."""

    def walk(o, parent_role, top_level):
        # A generated object may name its style itself; the name is not written out.
        chosen = o.pop("theme", None)
        if "template" in o and "components" not in o:
            # An instance keeps its template's look unless it gives its own components.
            for child in o.get("children", []):
                walk(child, parent_role, top_level)
            return
        style = chosen or role(o, parent_role, top_level)
        _style_components(o, style)
        button_role = style if "Button" in _components(o) else parent_role
        for child in o.get("children", []):
            walk(child, button_role, top_level or (o.get("name") if o.get("name") != "Canvas" else None))

    for o in document.get("objects", [document] if "name" in document else []):
        walk(o, None, None)
    return document


def _luminance(color):
    def channel(c):
        c = c / 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4

    r, g, b = (int(color[i:i + 2], 16) for i in (1, 3, 5))
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b)


def contrast(a, b):
    la, lb = sorted((_luminance(a), _luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def contrast_problems():
    """The styles whose text does not meet WCAG AA on their background, or is set too small."""
    problems = [f"{name}: font size {size} < {MIN_FONT}"
                for name, (_, _, _, size, _, _) in STYLES.items() if size < MIN_FONT]
    for name, (background, _, color, size, bold, _) in STYLES.items():
        if name == "splash":
            continue  # drawn over the splash picture's dark blue
        ratio = contrast(color, background or SCREEN)
        # Every text is held to the body-text ratio: on a phone the canvas is scaled down, so
        # even a heading may be drawn small.
        needed = 4.5
        if ratio < needed:
            problems.append(f"{name}: {ratio:.2f} < {needed}")
    return problems
