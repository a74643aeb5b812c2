import { hasRedaction, type Page, type Source } from '../engine/model';
import { readAloud as text } from './messages';

/** The parts of the browser's speech synthesis that read aloud uses. */
export interface SpeechVoice {
  readonly name: string;
  readonly lang: string;
  readonly localService: boolean;
  readonly default: boolean;
}

export interface SpeechUtterance {
  voice: SpeechVoice | null;
  lang: string;
  rate: number;
  onend: ((event: Event) => void) | null;
  onerror: ((event: Event) => void) | null;
}

export interface SpeechSynth {
  getVoices(): readonly SpeechVoice[];
  speak(utterance: SpeechUtterance): void;
  cancel(): void;
  addEventListener(type: 'voiceschanged', listener: () => void): void;
  removeEventListener(type: 'voiceschanged', listener: () => void): void;
}

export interface SpeechEngine {
  synth: SpeechSynth;
  makeUtterance(text: string): SpeechUtterance;
}

/** The browser's speech synthesis, or null where the window has none. */
export function browserSpeechEngine(): SpeechEngine | null {
  if (typeof window === 'undefined') return null;
  const synth = window.speechSynthesis as SpeechSynthesis | undefined;
  const Utterance = window.SpeechSynthesisUtterance as typeof SpeechSynthesisUtterance | undefined;
  if (!synth || typeof Utterance !== 'function') return null;
  return {
    synth: synth as unknown as SpeechSynth,
    makeUtterance: (words) => new Utterance(words) as unknown as SpeechUtterance,
  };
}

/** How long the browser may take to list its voices. */
export const VOICE_WAIT_MS = 600;

/**
 * The browser's voices; an empty list waits for "voiceschanged" or the time limit, whichever comes
 * first, and is then read again (it may still be empty).
 */
export function waitForVoices(synth: SpeechSynth, limitMs = VOICE_WAIT_MS): Promise<readonly SpeechVoice[]> {
  const now = synth.getVoices();
  if (now.length > 0) return Promise.resolve(now);
  return new Promise((resolve, reject) => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const done = () => {
      clearTimeout(timer);
      synth.removeEventListener('voiceschanged', done);
      try {
        resolve(synth.getVoices());
      } catch (error) {
        reject(error);
      }
    };
    synth.addEventListener('voiceschanged', done);
    timer = setTimeout(done, limitMs);
  });
}

/**
 * A German voice that runs on this device. A voice the browser does not mark as local may send the
 * text to a server, so it is never chosen, however German it is.
 */
export function pickLocalGermanVoice(voices: readonly SpeechVoice[]): SpeechVoice | null {
  const candidates = voices.filter((voice) => voice.localService === true && voice.lang.toLowerCase().startsWith('de'));
  const germanGerman = (voice: SpeechVoice) => voice.lang.toLowerCase() === 'de-de';
  return (
    candidates.find((voice) => voice.default && germanGerman(voice)) ??
    candidates.find(germanGerman) ??
    candidates.find((voice) => voice.default) ??
    candidates[0] ??
    null
  );
}

export interface ReadAloudHost {
  /** Looked up at every press: the browser may lose or gain its speech synthesis. */
  engine(): SpeechEngine | null;
  pageText(source: Source, sourcePageIndex: number): Promise<string>;
  showStatus(text: string): void;
  setSpeaking(speaking: boolean): void;
  voiceWaitMs?: number;
}

/** What a press of "Vorlesen" reads: the page current at that moment. */
export interface ReadAloudRequest {
  page: Page | undefined;
  source: Source | undefined;
  /** 1-based, for the status line. */
  pageNumber: number;
  slow: boolean;
}

export interface ReadAloud {
  /** The read-aloud button: stops while speaking, else reads the requested page. */
  toggle(request: ReadAloudRequest): Promise<void>;
  /** Cancels the speech; a request still waiting for voices or text goes on. */
  stop(): void;
  /** The editor goes: speech stops and requests still on their way never speak. */
  dispose(): void;
}

export function createReadAloud(host: ReadAloudHost): ReadAloud {
  // Only the utterance started last may end the speaking state: a cancelled one's late end or
  // error event would otherwise turn the button back while the next one speaks.
  let current: SpeechUtterance | null = null;
  let generation = 0;

  const stop = () => {
    current = null;
    try {
      host.engine()?.synth.cancel();
    } catch {
      // Nothing is spoken that could go on.
    }
    host.setSpeaking(false);
  };

  const speak = async (
    engine: SpeechEngine,
    request: ReadAloudRequest,
    page: Page,
    source: Source,
    started: number,
    made: { utterance: SpeechUtterance | null },
  ) => {
    const voice = pickLocalGermanVoice(await waitForVoices(engine.synth, host.voiceWaitMs));
    if (started !== generation) return;
    if (!voice) {
      host.showStatus(text.noLocalVoice);
      return;
    }
    host.showStatus(text.extracting);
    const words = await host.pageText(source, page.sourcePageIndex);
    if (started !== generation) return;
    if (words === '') {
      host.showStatus(text.noText);
      return;
    }
    engine.synth.cancel();
    const utterance = engine.makeUtterance(words);
    made.utterance = utterance;
    utterance.voice = voice;
    utterance.lang = voice.lang || 'de-DE';
    utterance.rate = request.slow ? 0.8 : 1;
    utterance.onend = () => {
      if (current !== utterance) return;
      current = null;
      host.setSpeaking(false);
      host.showStatus(text.finished);
    };
    utterance.onerror = () => {
      if (current !== utterance) return;
      current = null;
      host.setSpeaking(false);
    };
    current = utterance;
    host.setSpeaking(true);
    host.showStatus(request.slow ? text.readingSlowly(request.pageNumber) : text.reading(request.pageNumber));
    engine.synth.speak(utterance);
  };

  return {
    async toggle(request) {
      const engine = host.engine();
      if (!engine) {
        host.showStatus(text.unsupported);
        return;
      }
      if (current !== null) {
        stop();
        host.showStatus(text.stopped);
        return;
      }
      const { page, source } = request;
      if (!page || !source) return;
      // Redacted text must not be heard either, whatever the box covers.
      if (hasRedaction(page)) {
        host.showStatus(text.redacted);
        return;
      }
      const started = generation;
      const made: { utterance: SpeechUtterance | null } = { utterance: null };
      try {
        await speak(engine, request, page, source, started, made);
      } catch {
        if (started !== generation) return;
        // Speech that another press started meanwhile goes on, and so does its button.
        if (current === null || current === made.utterance) {
          current = null;
          host.setSpeaking(false);
        }
        host.showStatus(text.failed);
      }
    },
    stop,
    dispose() {
      generation += 1;
      stop();
    },
  };
}
