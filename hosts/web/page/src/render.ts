// Draws the model's UI nodes as DOM elements in the reference canvas: every button a
// <button> named by its label, every field an <input> with a label, every element carrying
// data-path with its object path. Elements are kept by node id from one model to the next, so
// focus and typing survive updates.

import { CANVAS_HEIGHT, CANVAS_WIDTH, type ScreenModel, type ScreenNode } from "./model";

export interface RenderHost {
  press(node: ScreenNode): void;
  type(node: ScreenNode, text: string): void;
}

type Kind = "button" | "input" | "box";

interface Drawn {
  kind: Kind;
  root: HTMLElement;
  picture?: HTMLElement;
  label?: HTMLElement;
  field?: HTMLInputElement;
  sprite?: string;
  tint?: string;
  fitSize?: number; // a text to fit to its box once it is laid out
  node: ScreenNode;
  drawnAs?: string; // what the element was last drawn from: an element drawn from the same is left alone
  placed?: string; // its place and role among the others when last drawn (order, inner, label)
}

function kindOf(node: ScreenNode): Kind {
  if (node.input) return "input";
  if (node.button) return "button";
  return "box";
}

function isWhite(color?: string): boolean {
  return !color || /^#ffffff(ff)?$/i.test(color);
}

export class UiRenderer {
  private drawn = new Map<number, Drawn>();
  private scene: string | null = null;
  private headingWanted = false; // a new screen whose heading has not been drawn yet
  private labelNodes = new Set<number>();
  // Nodes drawn inside a button on the button's own rectangle (its icon, its label).
  private inner = new Set<number>();
  // The smallest type drawn, in canvas units: 14 px at the canvas' scale, where that is more
  // than MIN_FONT (a phone narrower than 390 px); a text that does not fit its box at it is still
  // drawn smaller, down to MIN_FONT.
  private typeFloor = MIN_FONT;
  // The least hit area of a control each way, in canvas units: 48 px at the canvas' scale.
  private reach = 0;

  constructor(
    private readonly root: HTMLElement,
    private readonly host: RenderHost,
  ) {}

  // The canvas is drawn at `scale` CSS px a unit: says whether the type's floor or the controls'
  // least hit area changed (the screen is then drawn again by the next render).
  setScale(scale: number): boolean {
    const floor = scale > 0 ? Math.max(MIN_FONT, Math.ceil((MIN_TYPE_PX / scale) * 10) / 10) : MIN_FONT;
    const reach = scale > 0 ? MIN_TARGET_PX / scale : 0;
    if (floor === this.typeFloor && reach === this.reach) return false;
    this.reach = reach;
    this.typeFloor = floor;
    for (const d of this.drawn.values()) d.drawnAs = undefined;
    return true;
  }

  element(id: number): HTMLElement | null {
    return this.drawn.get(id)?.root ?? null;
  }

  elementByPath(path: string): HTMLElement | null {
    for (const d of this.drawn.values()) if (d.node.path === path) return d.root;
    return null;
  }

  // Draws `model`. `touched`: the nodes (by index) changed since the model last drawn, as the
  // stream's patch says; only they, and nodes whose place or role among the others changed, are
  // drawn again. Null: any may have changed, and each node is compared with what it was drawn
  // from.
  render(model: ScreenModel, touched: ReadonlySet<number> | null = null): void {
    this.labelNodes = new Set(
      model.nodes.flatMap((n) => (n.button?.labelNode !== undefined ? [n.button.labelNode] : [])),
    );
    this.inner.clear();
    const buttons = model.nodes.filter((n) => n.button && n.rect);
    for (const n of model.nodes) {
      if (n.button || !n.rect) continue;
      const holder = buttons.find((b) => n.path.startsWith(`${b.path}/`) && sameRect(b.rect!, n.rect!));
      if (holder) this.inner.add(n.id);
    }
    // What had the keyboard's focus, so that a press that swaps its button leaves the focus where
    // the person was.
    const focused = [...this.drawn.values()].find((d) => d.root.contains(document.activeElement));
    const sceneChanged = this.scene !== null && this.scene !== model.scene;
    this.scene = model.scene;
    const cover = coverIndex(model.nodes);
    const seen = new Set<number>();
    let order = 0;
    for (const node of model.nodes) {
      seen.add(node.id);
      let d = this.drawn.get(node.id);
      if (d && d.kind !== kindOf(node)) {
        d.root.remove();
        d = undefined;
      }
      const fresh = !d;
      if (!d) {
        d = this.create(node);
        this.drawn.set(node.id, d);
      }
      d.node = node;
      // Only the elements whose node changed are drawn again: a patch that moves a clock's
      // text touches that text's element alone.
      const placed = `${order}|${this.inner.has(node.id)}|${this.labelNodes.has(node.id)}|${order === cover}`;
      if (touched) {
        if (fresh || touched.has(order) || d.placed !== placed) {
          d.placed = placed;
          d.drawnAs = undefined; // drawn from a patched node: compared afresh by the next whole model
          this.update(d, model, order, order === cover);
        }
      } else {
        const as = `${placed}|${JSON.stringify(node)}`;
        if (d.drawnAs !== as) {
          d.drawnAs = as;
          d.placed = placed;
          this.update(d, model, order, order === cover);
        }
      }
      ++order;
    }
    for (const [id, d] of this.drawn) {
      if (!seen.has(id)) {
        d.root.remove();
        this.drawn.delete(id);
      }
    }
    // Drawing order is document order, so Tab follows the screen from top to bottom as laid out.
    let previous: Element | null = null;
    for (const node of model.nodes) {
      const el = this.drawn.get(node.id)!.root;
      const expected: Element | null = previous ? previous.nextElementSibling : this.root.firstElementChild;
      if (expected !== el) {
        if (previous) previous.after(el);
        else this.root.prepend(el);
      }
      previous = el;
    }
    this.labelInputs(model);
    this.coverControls(model, cover);
    this.reachControls(model);
    fitTexts([...this.drawn.values()].filter((d) => d.fitSize !== undefined), this.typeFloor);
    this.keepFocus(focused, sceneChanged);
  }

  // After a scene change the focus goes to the new screen's first heading (once it is drawn: a
  // title may be set on the screen's first frame); a focused control that is gone gives the focus
  // to the control now nearest to where it was.
  private keepFocus(focused: Drawn | undefined, sceneChanged: boolean): void {
    const lost = focused !== undefined && !focused.root.isConnected;
    const active = document.activeElement;
    const free = active === null || active === document.body || active === this.root;
    if (focused !== undefined || !free) this.headingWanted = false; // the person moved the focus
    if (sceneChanged) this.headingWanted = lost || free;
    if (this.headingWanted) {
      const heading = this.root.querySelector<HTMLElement>('[role="heading"]');
      if (heading) {
        this.headingWanted = false;
        heading.tabIndex = -1;
        heading.focus({ preventScroll: true });
      } else if (!free || lost) {
        // Held by the screen itself until its heading comes.
        this.root.tabIndex = -1;
        this.root.focus({ preventScroll: true });
      }
      return;
    }
    if (!lost || !focused.node.rect) return;
    const at = focused.node.rect;
    let nearest: Drawn | undefined;
    let best = Infinity;
    for (const d of this.drawn.values()) {
      if (d.kind === "box" || !d.node.rect) continue;
      const r = d.node.rect;
      const far = Math.hypot(r.x + r.w / 2 - (at.x + at.w / 2), r.y + r.h / 2 - (at.y + at.h / 2));
      if (far < best) [best, nearest] = [far, d];
    }
    (nearest?.field ?? nearest?.root)?.focus({ preventScroll: true });
  }

  private create(node: ScreenNode): Drawn {
    const kind = kindOf(node);
    let root: HTMLElement;
    const d: Drawn = { kind, root: document.createElement("div"), node };
    if (kind === "button") {
      const button = document.createElement("button");
      button.type = "button";
      button.addEventListener("click", () => {
        if (!d.node.button?.locked) this.host.press(d.node);
      });
      root = button;
    } else if (kind === "input") {
      root = document.createElement("div");
      const field = document.createElement("input");
      field.type = "text";
      field.autocomplete = "off";
      field.spellcheck = false;
      field.className = "field";
      // The calculator's weight and height are numbers ("70,5"): a phone shows its number pad.
      if (NUMBER_FIELDS.has(lastName(d.node.path))) field.inputMode = "decimal";
      let sent = "";
      const finish = () => {
        if (field.value === sent && field.value === (d.node.input?.text ?? "")) return;
        sent = field.value;
        this.host.type(d.node, field.value);
      };
      field.addEventListener("keydown", (e) => {
        if (e.key === "Enter") {
          e.preventDefault();
          finish();
        }
      });
      field.addEventListener("change", finish);
      root.append(field);
      d.field = field;
    } else {
      root = document.createElement("div");
    }
    root.id = `n${node.id}`;
    root.classList.add("node", `node-${kind}`);
    d.root = root;
    return d;
  }

  private update(d: Drawn, model: ScreenModel, order: number, cover: boolean): void {
    const { node, root } = d;
    root.dataset.path = node.path;
    const r = node.rect ?? { x: 0, y: 0, w: 0, h: 0 };
    const s = root.style;
    // The cover over the whole canvas reaches past it over the room the canvas leaves on a full
    // screen (the frame clips it): what is dimmed there is dimmed by the same box, with no seam
    // where the canvas ends.
    const spill = cover ? COVER_SPILL : 0;
    s.left = `${r.x - spill}px`;
    s.top = `${r.y - spill}px`;
    s.width = `${r.w + 2 * spill}px`;
    s.height = `${r.h + 2 * spill}px`;
    s.zIndex = String(order + 1);
    s.backgroundColor = node.color ?? "";
    s.borderRadius = node.cornerRadius ? `${node.cornerRadius}px` : "";
    root.classList.toggle("has-background", Boolean(node.color));

    root.classList.toggle("inner", this.inner.has(node.id));
    this.updatePicture(d);
    this.updateText(d);

    if (d.kind === "button" && node.button) {
      const button = root as HTMLButtonElement;
      const locked = node.button.locked;
      button.classList.toggle("locked", locked);
      if (locked) button.setAttribute("aria-disabled", "true");
      else button.removeAttribute("aria-disabled");
      // Named by its label: its own text, or the label node's (drawn by that node).
      if (!node.text) button.setAttribute("aria-label", node.button.label || lastName(node.path));
      else button.removeAttribute("aria-label");
      button.title = locked ? `${node.button.label} (bloqueado)` : "";
    }
    if (d.kind === "input" && d.field && node.input) {
      if (document.activeElement !== d.field && d.field.value !== node.input.text) {
        d.field.value = node.input.text;
      }
      d.field.placeholder = node.input.placeholder ?? "";
      d.field.style.fontSize = `${Math.max(MIN_FONT, Math.round(r.h * 0.36))}px`;
    }
    // A button's label drawn by a node of its own is read with the button, not again.
    if (this.labelNodes.has(node.id)) root.setAttribute("aria-hidden", "true");
    else root.removeAttribute("aria-hidden");
    void model;
  }

  private updatePicture(d: Drawn): void {
    const image = d.node.image;
    if (!image || !image.sprite) {
      d.root.classList.remove("has-picture");
      d.picture?.remove();
      d.picture = undefined;
      d.sprite = undefined;
      return;
    }
    const tinted = !isWhite(image.color);
    if (!d.picture || d.sprite !== image.sprite || d.tint !== (tinted ? image.color : undefined)) {
      d.picture?.remove();
      const url = `/assets/${encodeURIComponent(image.sprite)}`;
      let picture: HTMLElement;
      if (tinted) {
        // A tint colours the picture's shape: the picture becomes a mask over the colour.
        picture = document.createElement("div");
        // As an image, not a background colour: the shape is what shows, not a box of colour.
        picture.style.backgroundImage = `linear-gradient(${image.color}, ${image.color})`;
        picture.style.maskImage = `url("${url}")`;
        picture.style.maskSize = "contain";
        picture.style.maskRepeat = "no-repeat";
        picture.style.maskPosition = "center";
      } else {
        const img = document.createElement("img");
        img.src = url;
        img.alt = "";
        img.draggable = false;
        picture = img;
      }
      picture.classList.add("picture");
      picture.setAttribute("aria-hidden", "true");
      d.root.prepend(picture);
      d.picture = picture;
      d.sprite = image.sprite;
      d.tint = tinted ? image.color : undefined;
    }
    const picture = d.picture;
    // A button shows its picture as an icon before its label, and so do the icon and label
    // nodes drawn on a button's rectangle; anything else fills its box.
    const inner = this.inner.has(d.node.id);
    const r = d.node.rect;
    const wide = Boolean(d.node.text) && r !== undefined && r.w > 2.5 * r.h;
    const icon = (d.kind === "button" && Boolean(d.node.text)) || inner || wide;
    picture.classList.toggle("picture-icon", icon);
    d.root.classList.toggle("has-picture", !icon);
    const fill = Math.max(0, Math.min(1, image.fill));
    const method = image.fillMethod ?? "horizontal";
    picture.dataset.fill = fill.toFixed(4);
    picture.dataset.fillMethod = method;
    if (fill >= 1) {
      picture.style.clipPath = "";
      if (!d.tint) picture.style.maskImage = "";
    } else if (method === "radial") {
      // A ring fills clockwise from the top, as a clock's hand moves.
      const mask = `conic-gradient(#000 ${fill * 360}deg, transparent 0deg)`;
      picture.style.clipPath = "";
      picture.style.maskImage = d.tint
        ? `url("/assets/${encodeURIComponent(image.sprite)}"), ${mask}`
        : mask;
      picture.style.maskComposite = d.tint ? "intersect" : "";
    } else if (method === "vertical") {
      picture.style.clipPath = `inset(${(1 - fill) * 100}% 0 0 0)`;
    } else {
      picture.style.clipPath = `inset(0 ${(1 - fill) * 100}% 0 0)`;
    }
  }

  private updateText(d: Drawn): void {
    const text = d.node.text;
    d.root.classList.toggle("has-text", Boolean(text));
    if (!text) {
      d.label?.remove();
      d.label = undefined;
      return;
    }
    if (!d.label) {
      d.label = document.createElement("span");
      d.label.className = "text";
      d.root.append(d.label);
    }
    const label = d.label;
    const size = Math.max(text.fontSize ?? 40, this.typeFloor);
    const r = d.node.rect;
    const fitKey = `${text.value}|${size}|${r?.w}x${r?.h}`;
    const refit = label.dataset.fit !== fitKey;
    if (label.textContent !== text.value) label.textContent = text.value;
    const s = label.style;
    if (refit) {
      s.fontSize = `${size}px`;
      s.lineHeight = "";
    }
    s.fontWeight = text.bold ? "700" : "400";
    s.color = text.color ?? "";
    const align = text.alignment ?? "center";
    s.textAlign = align;
    d.root.style.justifyContent =
      align === "left" ? "flex-start" : align === "right" ? "flex-end" : "center";
    const clock = d.node.role === "timer";
    d.root.classList.toggle("clock", clock);
    // The workout clock is read out as it changes, without interrupting.
    if (clock && d.kind === "box") {
      d.root.setAttribute("role", "timer");
      d.root.setAttribute("aria-live", "polite");
      d.root.setAttribute("aria-atomic", "true");
      d.root.setAttribute("aria-label", `Tiempo restante ${text.value}`);
    } else if (d.root.getAttribute("role") === "timer") {
      for (const a of ["role", "aria-live", "aria-atomic", "aria-label"]) d.root.removeAttribute(a);
    }
    if (refit) {
      label.dataset.fit = fitKey;
      d.fitSize = size;
    }
    if (d.kind === "box" && !clock && text.bold && (text.fontSize ?? 40) >= 56) {
      d.root.setAttribute("role", "heading");
      d.root.setAttribute("aria-level", "2");
    } else if (d.root.getAttribute("role") === "heading") {
      d.root.removeAttribute("role");
      d.root.removeAttribute("aria-level");
    }
  }

  // A coloured box over the whole screen (the dimmed backdrop of a card: the restart question,
  // the finish card) leaves the controls drawn before it inert, out of the tab order and of the
  // presses, until it goes.
  private coverControls(model: ScreenModel, cover: number): void {
    model.nodes.forEach((n, order) => {
      const d = this.drawn.get(n.id);
      if (!d || d.kind === "box") return;
      const covered = order < cover;
      if (d.root.inert !== covered) d.root.inert = covered;
    });
  }

  // A control the canvas draws under 48 px a way is given a hit area of 48 px around it (a
  // button's ::after, a field drawn that much larger: style.css), each side reaching at most half
  // way to the next control, so that no press lands on a neighbour's area.
  private reachControls(model: ScreenModel): void {
    const controls = model.nodes.filter((n) => (n.button || n.input) && n.rect);
    for (const n of controls) {
      const d = this.drawn.get(n.id);
      if (!d || d.kind === "box") continue;
      const a = n.rect!;
      const across = Math.max(0, (this.reach - a.w) / 2);
      const down = Math.max(0, (this.reach - a.h) / 2);
      let [top, right, bottom, left] = [down, across, down, across];
      if (across > 0 || down > 0) {
        for (const o of controls) {
          const b = o.rect!;
          if (o === n) continue;
          if (b.x < a.x + a.w && a.x < b.x + b.w) {
            // In the same column: above or below.
            if (b.y >= a.y + a.h) bottom = Math.min(bottom, (b.y - a.y - a.h) / 2);
            else if (b.y + b.h <= a.y) top = Math.min(top, (a.y - b.y - b.h) / 2);
          } else if (b.y < a.y + a.h && a.y < b.y + b.h) {
            // In the same row: beside.
            if (b.x >= a.x + a.w) right = Math.min(right, (b.x - a.x - a.w) / 2);
            else if (b.x + b.w <= a.x) left = Math.min(left, (a.x - b.x - b.w) / 2);
          }
        }
      }
      const s = d.root.style;
      const set = (name: string, v: number) => {
        const value = v > 0 ? `${v}px` : "";
        if (s.getPropertyValue(name) !== value) s.setProperty(name, value);
      };
      set("--reach-top", top);
      set("--reach-right", right);
      set("--reach-bottom", bottom);
      set("--reach-left", left);
    }
  }

  // Each field is labelled by the text just above it, or by its placeholder.
  private labelInputs(model: ScreenModel): void {
    const nodes = model.nodes;
    nodes.forEach((node, index) => {
      if (!node.input) return;
      const field = this.drawn.get(node.id)?.field;
      if (!field) return;
      let label: ScreenNode | undefined;
      for (let i = index - 1; i >= 0; --i) {
        const n = nodes[i];
        if (!n.text || n.button || !n.rect || !node.rect || !n.text.value.trim()) continue;
        const gap = node.rect.y - (n.rect.y + n.rect.h);
        const overlaps = n.rect.x < node.rect.x + node.rect.w && node.rect.x < n.rect.x + n.rect.w;
        if (gap >= -4 && gap <= 160 && overlaps) {
          label = n;
          break;
        }
      }
      // Set only when it changes: the field is left alone while its label stays.
      if (label) {
        setAttribute(field, "aria-labelledby", `n${label.id}`);
        field.removeAttribute("aria-label");
      } else {
        field.removeAttribute("aria-labelledby");
        setAttribute(field, "aria-label", node.input.placeholder || lastName(node.path));
      }
    });
  }
}

// How far the cover over the whole canvas reaches past each of its edges, in canvas units: more
// than any room a window leaves beside the canvas.
const COVER_SPILL = 8000;

// The index of the last coloured box over the whole canvas (a card's backdrop), or -1: what is
// drawn before it is covered.
export function coverIndex(nodes: readonly ScreenNode[]): number {
  let cover = -1;
  nodes.forEach((n, order) => {
    const r = n.rect;
    const whole =
      r !== undefined && r.x <= 0 && r.y <= 0 && r.x + r.w >= CANVAS_WIDTH && r.y + r.h >= CANVAS_HEIGHT;
    if (!n.button && !n.input && whole && n.color && !/00$/i.test(n.color)) cover = order;
  });
  return cover;
}

// The smallest type drawn, in canvas units: 14.4 CSS px on a 390 px wide phone.
const MIN_FONT = 40;
// The smallest type a phone is given, in CSS px, where its box has room for it.
const MIN_TYPE_PX = 14;
// The least hit area of a control each way, in CSS px.
const MIN_TARGET_PX = 48;

// A text longer than its box is drawn smaller, down to two thirds of its size but never below
// MIN_FONT, rather than cut off; before a step would take it under the type's floor, it is tried
// at the floor, then with its lines set closer. Every text is measured in one pass, at the size
// its update gave it (one layout for all of them, not one each); only those that overflow are made
// smaller, a step at a time.
function fitTexts(list: Drawn[], floor: number): void {
  const over: Array<[Drawn, number]> = [];
  for (const d of list) {
    const size = d.fitSize!;
    d.fitSize = undefined;
    const label = d.label;
    if (!label) continue;
    if (d.root.clientHeight > 0 && label.scrollHeight > d.root.clientHeight + 1) over.push([d, size]);
  }
  for (const [d, size] of over) {
    const label = d.label!;
    const fits = (): boolean => label.scrollHeight <= d.root.clientHeight + 1;
    let current = size;
    let floored = false;
    for (let step = 1; step <= 6 && d.root.clientHeight > 0; ++step) {
      const smaller = Math.round(size * (1 - step * 0.055));
      // Before it goes under the type's floor: at the floor, then with its lines set closer.
      if (smaller < floor && !floored) {
        floored = true;
        if (current > floor) {
          current = floor;
          label.style.fontSize = `${floor}px`;
          if (fits()) break;
        }
        label.style.lineHeight = "1.1";
        if (fits()) break;
        label.style.lineHeight = "";
      }
      if (smaller < MIN_FONT) break;
      current = smaller;
      label.style.fontSize = `${smaller}px`;
      if (fits()) break;
    }
  }
}

function setAttribute(el: Element, name: string, value: string): void {
  if (el.getAttribute(name) !== value) el.setAttribute(name, value);
}

function sameRect(a: { x: number; y: number; w: number; h: number }, b: typeof a): boolean {
  return a.x === b.x && a.y === b.y && a.w === b.w && a.h === b.h;
}

const NUMBER_FIELDS = new Set(["Peso", "Altura"]);

function lastName(path: string): string {
  const parts = path.split("/");
  return parts[parts.length - 1] ?? path;
}
