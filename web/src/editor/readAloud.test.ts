import { afterEach, describe, expect, test, vi } from 'vitest';
import type { Annotation, Page, Source } from '../engine/model';
import { readAloud as text } from './messages';
import {
  createReadAloud,
  pickLocalGermanVoice,
  waitForVoices,
  type ReadAloudRequest,
  type SpeechEngine,
  type SpeechUtterance,
  type SpeechVoice,
} from './readAloud';

const voice = (name: string, lang: string, localService = true, isDefault = false): SpeechVoice => ({
  name,
  lang,
  localService,
  default: isDefault,
});

describe('choosing the voice', () => {
  const anna = voice('Anna', 'de-DE');
  const defaultAnna = voice('Anna (Standard)', 'de-DE', true, true);
  const vreni = voice('Vreni', 'de-CH', true, true);
  const lukas = voice('Lukas', 'de-AT');
  const remoteGerman = voice('Google Deutsch', 'de-DE', false, true);
  const english = voice('Samantha', 'en-US', true, true);

  test.each([
    ['the default de-DE voice before other de-DE voices', [anna, defaultAnna, vreni], 'Anna (Standard)'],
    ['any de-DE voice before a default de-CH voice', [vreni, lukas, anna], 'Anna'],
    ['the language in any letter case', [lukas, voice('Klara', 'DE-de')], 'Klara'],
    ['the default German voice when none is de-DE', [lukas, vreni], 'Vreni'],
    ['the first German voice when none is de-DE or default', [lukas, voice('Sepp', 'de-AT')], 'Lukas'],
    ['a bare "de" as a German voice', [english, voice('Deutsch', 'de')], 'Deutsch'],
    ['a local voice over a remote default de-DE voice', [remoteGerman, lukas], 'Lukas'],
  ])('takes %s', (_case, voices, expected) => {
    expect(pickLocalGermanVoice(voices)?.name).toBe(expected);
  });

  test.each([
    ['no voices at all', []],
    ['only a German voice that is not local', [remoteGerman, voice('Microsoft Katja Online', 'de-DE', false)]],
    ['only local voices of other languages', [english, voice('Dansk', 'da-DK')]],
  ])('finds none with %s', (_case, voices) => {
    expect(pickLocalGermanVoice(voices)).toBeNull();
  });
});

/** A speech engine that the tests script: it records what it is asked and fires events on demand. */
class ScriptedSpeech {
  voices: SpeechVoice[] = [];
  listeners = new Set<() => void>();
  spoken: Array<{ text: string; voice: string | undefined; lang: string; rate: number; utterance: SpeechUtterance }> = [];
  cancels = 0;
  failOnSpeak = false;
  readonly engine: SpeechEngine = {
    synth: {
      getVoices: () => this.voices,
      speak: (utterance) => {
        if (this.failOnSpeak) throw new Error('speech service gone');
        const made = utterance as SpeechUtterance & { text: string };
        this.spoken.push({ text: made.text, voice: utterance.voice?.name, lang: utterance.lang, rate: utterance.rate, utterance });
      },
      cancel: () => {
        this.cancels += 1;
      },
      addEventListener: (_type, listener) => this.listeners.add(listener),
      removeEventListener: (_type, listener) => this.listeners.delete(listener),
    },
    makeUtterance: (words) => ({ text: words, voice: null, lang: '', rate: 1, onend: null, onerror: null }) as SpeechUtterance,
  };
  announceVoices(voices: SpeechVoice[]) {
    this.voices = voices;
    for (const listener of [...this.listeners]) listener();
  }
  end(index: number) {
    this.spoken[index].utterance.onend?.(new Event('end'));
  }
  fail(index: number) {
    this.spoken[index].utterance.onerror?.(new Event('error'));
  }
}

const source: Source = { id: 'src-1', name: 'Brief.pdf', bytes: new Uint8Array(), pageCount: 3 };
const page = (index: number, annotations: Annotation[] = []): Page => ({
  uid: `p${index}`,
  sourceId: source.id,
  sourceName: source.name,
  sourcePageIndex: index,
  rotation: 0,
  annotations,
});
const redaction: Annotation = { id: 'r1', kind: 'redact', x: 0.1, y: 0.1, width: 0.2, height: 0.05 };
const request = (changes: Partial<ReadAloudRequest> = {}): ReadAloudRequest => ({
  page: page(0),
  source,
  pageNumber: 1,
  slow: false,
  ...changes,
});

function setUp(options: { engine?: boolean; texts?: string[]; failText?: boolean } = {}) {
  const speech = new ScriptedSpeech();
  speech.voices = [voice('Anna', 'de-DE')];
  const statuses: string[] = [];
  const speaking: boolean[] = [];
  const pageText = vi.fn(async (_source: Source, index: number) => {
    if (options.failText) throw new Error('worker gone');
    return (options.texts ?? ['Guten Tag, liebe Leserin.', 'Zweite Seite.', ''])[index];
  });
  const readAloud = createReadAloud({
    engine: () => (options.engine === false ? null : speech.engine),
    pageText,
    showStatus: (line) => statuses.push(line),
    setSpeaking: (on) => speaking.push(on),
    voiceWaitMs: 600,
  });
  const isSpeaking = () => speaking.at(-1) ?? false;
  return { speech, statuses, speaking, isSpeaking, pageText, readAloud };
}

afterEach(() => {
  vi.useRealTimers();
});

describe('reading a page aloud', () => {
  test('speaks the page text with the chosen voice, its language and the normal rate, then ends', async () => {
    const { speech, statuses, isSpeaking, readAloud } = setUp();
    speech.voices = [voice('Samantha', 'en-US', true, true), voice('Lukas', 'de-AT')];
    await readAloud.toggle(request({ pageNumber: 4 }));
    expect(speech.spoken.map(({ text: words, voice: name, lang, rate }) => ({ words, name, lang, rate }))).toEqual([
      { words: 'Guten Tag, liebe Leserin.', name: 'Lukas', lang: 'de-AT', rate: 1 },
    ]);
    expect(speech.cancels).toBe(1);
    expect(isSpeaking()).toBe(true);
    expect(statuses).toEqual([text.extracting, text.reading(4)]);
    speech.end(0);
    expect(isSpeaking()).toBe(false);
    expect(statuses.at(-1)).toBe('Vorlesen beendet.');
  });

  test('"Langsam" speaks at 0.8 and says so; the rate of a running utterance stays as it was started', async () => {
    const { speech, statuses, readAloud } = setUp();
    await readAloud.toggle(request({ slow: false }));
    expect(speech.spoken[0].rate).toBe(1);
    speech.end(0);
    await readAloud.toggle(request({ slow: true, pageNumber: 2, page: page(1) }));
    expect(speech.spoken.map((entry) => entry.rate)).toEqual([1, 0.8]);
    expect(statuses).toContain('Lese Seite 2 langsam lokal vor …');
  });

  test.each([
    ['no speech synthesis', { engine: false }, request(), text.unsupported],
    ['a redacted page, whatever its text', {}, request({ page: page(0, [redaction]) }), text.redacted],
    ['a page without text', {}, request({ page: page(2), pageNumber: 3 }), text.noText],
    ['a failing text extraction', { failText: true }, request(), text.failed],
  ])('%s: one status, nothing spoken, not speaking', async (_case, options, asked, expected) => {
    const { speech, statuses, isSpeaking, readAloud } = setUp(options);
    await readAloud.toggle(asked);
    expect(speech.spoken).toEqual([]);
    expect(statuses.at(-1)).toBe(expected);
    expect(isSpeaking()).toBe(false);
  });

  test('without a current page or its source nothing happens, not even a status', async () => {
    const { speech, statuses, readAloud } = setUp();
    await readAloud.toggle(request({ page: undefined }));
    await readAloud.toggle(request({ source: undefined }));
    expect([speech.spoken, statuses]).toEqual([[], []]);
  });

  test('a redacted page is refused before its text is read', async () => {
    const { pageText, readAloud } = setUp();
    await readAloud.toggle(request({ page: page(0, [redaction]) }));
    expect(pageText).not.toHaveBeenCalled();
  });

  test('a failing start of speech leaves the button at "Vorlesen" with the failure sentence', async () => {
    const { speech, statuses, isSpeaking, readAloud } = setUp();
    speech.failOnSpeak = true;
    await readAloud.toggle(request());
    expect(isSpeaking()).toBe(false);
    expect(statuses.at(-1)).toBe(text.failed);
  });

  test('an error while speaking ends it without a status of its own', async () => {
    const { speech, statuses, isSpeaking, readAloud } = setUp();
    await readAloud.toggle(request());
    const before = statuses.length;
    speech.fail(0);
    expect(isSpeaking()).toBe(false);
    expect(statuses.length).toBe(before);
  });

  test('"Stopp" cancels, says so, and the cancelled utterance\'s late end changes nothing', async () => {
    const { speech, statuses, isSpeaking, readAloud } = setUp();
    await readAloud.toggle(request());
    const cancelsBefore = speech.cancels;
    await readAloud.toggle(request());
    expect(speech.cancels).toBe(cancelsBefore + 1);
    expect(isSpeaking()).toBe(false);
    expect(statuses.at(-1)).toBe('Vorlesen gestoppt.');
    speech.end(0);
    expect(statuses.at(-1)).toBe('Vorlesen gestoppt.');
    expect(speech.spoken.length).toBe(1);
  });

  test('of two presses waiting for voices, the first utterance\'s late end does not end the second', async () => {
    const { speech, statuses, isSpeaking, readAloud } = setUp();
    speech.voices = [];
    const first = readAloud.toggle(request({ pageNumber: 1 }));
    const second = readAloud.toggle(request({ pageNumber: 2, page: page(1) }));
    speech.announceVoices([voice('Anna', 'de-DE')]);
    await Promise.all([first, second]);
    expect(speech.spoken.map((entry) => entry.text)).toEqual(['Guten Tag, liebe Leserin.', 'Zweite Seite.']);
    // The second press cancelled the first utterance just before it spoke; its end comes late.
    speech.end(0);
    expect(isSpeaking()).toBe(true);
    expect(statuses.at(-1)).toBe('Lese Seite 2 lokal vor …');
    speech.end(1);
    expect(isSpeaking()).toBe(false);
    expect(statuses.at(-1)).toBe('Vorlesen beendet.');
  });

  test('a press still on its way when the editor goes never speaks', async () => {
    const { speech, statuses, readAloud } = setUp();
    speech.voices = [];
    const pending = readAloud.toggle(request());
    readAloud.dispose();
    speech.announceVoices([voice('Anna', 'de-DE')]);
    await pending;
    expect(speech.spoken).toEqual([]);
    expect(statuses).toEqual([]);
  });

  test('stopping for another page lets a press on its way go on: it reads the page it was pressed on', async () => {
    const { speech, readAloud } = setUp();
    speech.voices = [];
    const pending = readAloud.toggle(request({ page: page(1), pageNumber: 2 }));
    readAloud.stop();
    speech.announceVoices([voice('Anna', 'de-DE')]);
    await pending;
    expect(speech.spoken.map((entry) => entry.text)).toEqual(['Zweite Seite.']);
  });
});

describe('waiting for voices', () => {
  test('a list that is there is used at once', async () => {
    const speech = new ScriptedSpeech();
    speech.voices = [voice('Anna', 'de-DE')];
    await expect(waitForVoices(speech.engine.synth)).resolves.toEqual(speech.voices);
    expect(speech.listeners.size).toBe(0);
  });

  test('an empty list waits for "voiceschanged" and stops listening', async () => {
    vi.useFakeTimers();
    const speech = new ScriptedSpeech();
    const waiting = waitForVoices(speech.engine.synth);
    vi.advanceTimersByTime(300);
    speech.announceVoices([voice('Anna', 'de-DE')]);
    await expect(waiting).resolves.toHaveLength(1);
    expect(speech.listeners.size).toBe(0);
    expect(vi.getTimerCount()).toBe(0);
  });

  test('without "voiceschanged" it reads the list again after 600 ms, which may still be empty', async () => {
    vi.useFakeTimers();
    const speech = new ScriptedSpeech();
    let settled = false;
    const waiting = waitForVoices(speech.engine.synth).then((voices) => {
      settled = true;
      return voices;
    });
    await vi.advanceTimersByTimeAsync(599);
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    await expect(waiting).resolves.toEqual([]);
    expect(speech.listeners.size).toBe(0);
  });

  test('no local German voice after the wait: the privacy sentence, nothing spoken', async () => {
    vi.useFakeTimers();
    const { speech, statuses, readAloud } = setUp();
    speech.voices = [];
    const pending = readAloud.toggle(request());
    await vi.advanceTimersByTimeAsync(600);
    await pending;
    expect(statuses).toEqual([text.noLocalVoice]);
    expect(speech.spoken).toEqual([]);
  });
});
