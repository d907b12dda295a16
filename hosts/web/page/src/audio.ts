// What the app plays, through Web Audio: each source's clip from when the model says it
// started until it stops, each one-shot once, nothing heard while the global pause holds.
// Browsers let a page make sound only after a person's gesture: unlock() is called on the
// first press.

import type { Clip, ScreenModel } from "./model";

export interface Played {
  clip: string;
  path: string;
  at: number;
  from?: number; // seconds into the clip it was joined at (a page that came late)
}

interface Voice {
  clip: string;
  startedAt: number | undefined;
  node: AudioBufferSourceNode | null;
  gain: GainNode | null;
}

// The static site carries each clip NAME.wav as NAME.opus (its page says <html data-clips="opus">).
const clipsAsOpus =
  typeof document !== "undefined" && document.documentElement.dataset.clips === "opus";
function clipFile(clip: string): string {
  return clipsAsOpus ? clip.replace(/\.wav$/, ".opus") : clip;
}

export class Sound {
  readonly played: Played[] = [];
  private ctx: AudioContext | null = null;
  private master: GainNode | null = null; // what the global pause silences
  private through: GainNode | null = null; // what is heard through it (the spoken cues)
  private elsewhere = false; // another tab of the app has the sound
  private buffers = new Map<string, Promise<AudioBuffer | null>>();
  private voices = new Map<number, Voice>();
  private lastShot = -1;
  private paused = false;

  unlock(): void {
    const ctx = this.context();
    if (ctx && ctx.state === "suspended") void ctx.resume();
  }

  get unlocked(): boolean {
    return this.ctx?.state === "running";
  }

  // Whether anything played now can be heard: unlocked, and the global pause not holding.
  get audible(): boolean {
    return this.unlocked && this.master !== null && this.master.gain.value > 0;
  }

  // Another tab of the app plays the sound (true), or this one takes it back (false).
  set silent(elsewhere: boolean) {
    this.elsewhere = elsewhere;
    this.levels();
  }

  get silent(): boolean {
    return this.elsewhere;
  }

  private levels(): void {
    if (this.master) this.master.gain.value = this.paused || this.elsewhere ? 0 : 1;
    if (this.through) this.through.gain.value = this.elsewhere ? 0 : 1;
  }

  update(model: ScreenModel): void {
    this.paused = model.paused;
    this.levels();
    const live = new Set<number>();
    for (const source of model.audio) {
      live.add(source.id);
      const voice = this.voices.get(source.id);
      if (source.playing && source.clip) {
        // Started again (the same clip, a new start) counts as a new voice.
        if (!voice || voice.clip !== source.clip || voice.startedAt !== source.startedAt) {
          this.stop(source.id);
          this.start(source, model.time);
        }
      } else if (voice) {
        this.stop(source.id);
      }
    }
    for (const id of [...this.voices.keys()]) if (!live.has(id)) this.stop(id);
    // One-shots already rung before this page came are not rung again.
    const shots = model.oneShots;
    if (this.lastShot < 0) {
      this.lastShot = shots.length ? shots[shots.length - 1].seq : 0;
      return;
    }
    for (const shot of shots) {
      if (shot.seq <= this.lastShot) continue;
      this.lastShot = shot.seq;
      this.played.push({ clip: shot.clip, path: shot.path, at: model.time });
      // A one-shot is as loud as the source it was played over.
      const volume = model.audio.find((a) => a.id === shot.id)?.volume ?? 1;
      void this.play(shot.clip, false, volume, 0, false).then((v) => void v);
    }
  }

  private context(): AudioContext | null {
    if (!this.ctx) {
      try {
        this.ctx = new AudioContext();
        this.master = this.ctx.createGain();
        this.master.connect(this.ctx.destination);
        this.through = this.ctx.createGain();
        this.through.connect(this.ctx.destination);
        this.levels();
      } catch {
        return null;
      }
    }
    return this.ctx;
  }

  private buffer(clip: string): Promise<AudioBuffer | null> {
    let b = this.buffers.get(clip);
    if (!b) {
      const ctx = this.context();
      b = fetch(`/assets/${encodeURIComponent(clipFile(clip))}`)
        .then((r) => (r.ok ? r.arrayBuffer() : Promise.reject(new Error(String(r.status)))))
        .then((bytes) => (ctx ? ctx.decodeAudioData(bytes) : null))
        .catch(() => null);
      this.buffers.set(clip, b);
    }
    return b;
  }

  private start(source: Clip, time: number): void {
    const voice: Voice = { clip: source.clip, startedAt: source.startedAt, node: null, gain: null };
    this.voices.set(source.id, voice);
    // A page that comes late (a reload mid-workout) joins the clip where it is.
    const into = source.startedAt !== undefined ? Math.max(0, time - source.startedAt) : 0;
    this.played.push({ clip: source.clip, path: source.path, at: time, from: into });
    const loop = source.loop ?? false;
    void this.play(source.clip, loop, source.volume ?? 1, into, source.ignorePause ?? false).then((started) => {
      if (!started) return;
      // It may have stopped while its clip was on its way.
      if (this.voices.get(source.id) !== voice) {
        started.node.stop();
        return;
      }
      voice.node = started.node;
      voice.gain = started.gain;
    });
  }

  private async play(
    clip: string,
    loop: boolean,
    volume: number,
    into: number,
    throughPause: boolean,
  ): Promise<{ node: AudioBufferSourceNode; gain: GainNode } | null> {
    const ctx = this.context();
    const buffer = await this.buffer(clip);
    const out = throughPause ? this.through : this.master;
    if (!ctx || !buffer || !out) return null;
    // Only a moment late is a start; later than the clip's end there is nothing left to hear.
    const offset = into < 0.25 ? 0 : loop ? into % buffer.duration : into;
    if (offset >= buffer.duration) return null;
    const node = ctx.createBufferSource();
    node.buffer = buffer;
    node.loop = loop;
    const gain = ctx.createGain();
    gain.gain.value = volume;
    node.connect(gain).connect(out);
    node.start(0, offset);
    return { node, gain };
  }

  private stop(id: number): void {
    const voice = this.voices.get(id);
    this.voices.delete(id);
    try {
      voice?.node?.stop();
    } catch {
      // already ended
    }
  }
}
