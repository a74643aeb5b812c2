import type { HighlightColor, HighlightStrength } from '../../engine/model';
import type {
  FontScale,
  MagnifierZoom,
  ReadingRulerHeight,
  Settings,
  TextColor,
  ThemeMode,
  ZoomStep,
} from '../../preferences/settings';
import { ChoiceButtons, ColorDots, RadioCards, SettingsCard, ToggleRow, type Choice } from './controls';
import { defaultsTexts, viewTexts } from './messages';

/** Writes one field: the whole record with that field replaced goes to the application. */
export type ChangeField = <K extends keyof Settings>(field: K, value: Settings[K]) => void;

interface SectionProps {
  settings: Settings;
  change: ChangeField;
}

const FONT_SCALE_CHOICES: readonly Choice<FontScale>[] = [
  { label: 'Normal', value: 'normal' },
  { label: 'Groß', value: 'gross' },
  { label: 'Sehr groß', value: 'sehr-gross' },
];

const ZOOM_CHOICES: readonly Choice<'fit' | ZoomStep>[] = [
  { label: 'Passend', value: 'fit' },
  { label: '125 %', value: 1.25 },
  { label: '150 %', value: 1.5 },
  { label: '200 %', value: 2 },
];

const THEME_CHOICES: readonly (Choice<ThemeMode> & { hint: string })[] = [
  { label: 'Tormelbrook', hint: 'Ruhige Markenfarben (Standard)', value: 'sonnig' },
  { label: 'Augen-Schonansicht', hint: 'Warmes Papier, weniger grell', value: 'schonansicht' },
  { label: 'Hoher Kontrast', hint: 'Extra klar, Schwarz & Weiß', value: 'kontrast' },
];

const RULER_HEIGHT_CHOICES: readonly Choice<ReadingRulerHeight>[] = [
  { label: '1 Zeile', value: 'compact' },
  { label: '2–3 Zeilen', value: 'normal' },
  { label: 'Groß', value: 'tall' },
];

const MAGNIFIER_CHOICES: readonly Choice<MagnifierZoom>[] = [
  { label: '1,5×', value: 1.5 },
  { label: '2×', value: 2 },
];

const TEXT_SIZE_CHOICES: readonly Choice<number>[] = [
  { label: 'Klein', value: 0.017 },
  { label: 'Normal', value: 0.023 },
  { label: 'Groß', value: 0.032 },
];

const TEXT_COLOR_CHOICES: readonly (Choice<TextColor> & { fill: string })[] = [
  { label: 'Nachtblau', value: '#13203b', fill: '#13203b' },
  { label: 'Blau', value: '#1e4a8c', fill: '#1e4a8c' },
  { label: 'Rot', value: '#b42318', fill: '#b42318' },
];

const HIGHLIGHT_COLOR_CHOICES: readonly (Choice<HighlightColor> & { fill: string })[] = [
  { label: 'Gelb', value: 'yellow', fill: '#ffe84a' },
  { label: 'Mintgrün', value: 'mint', fill: '#74e8a8' },
  { label: 'Koralle', value: 'coral', fill: '#ffa080' },
  { label: 'Himmelblau', value: 'sky', fill: '#7eccff' },
];

const HIGHLIGHT_STRENGTH_CHOICES: readonly Choice<HighlightStrength>[] = [
  { label: 'Zart', value: 'soft' },
  { label: 'Normal', value: 'normal' },
  { label: 'Kräftig', value: 'strong' },
];

/** Appearance and reading aids. A sub-box shows only while its switch is on; its fields keep their values. */
export function ViewSection({ settings, change }: SectionProps) {
  return (
    <>
      <SettingsCard title={viewTexts.appearanceCard}>
        <ChoiceButtons
          caption={viewTexts.fontScale}
          groupLabel={viewTexts.fontScaleGroup}
          choices={FONT_SCALE_CHOICES}
          value={settings.fontScale}
          onChoose={(value) => change('fontScale', value)}
        />
        <ChoiceButtons
          caption={viewTexts.defaultZoom}
          groupLabel={viewTexts.defaultZoomGroup}
          choices={ZOOM_CHOICES}
          value={settings.defaultZoom}
          onChoose={(value) => change('defaultZoom', value)}
        />
        <RadioCards
          caption={viewTexts.theme}
          groupLabel={viewTexts.themeGroup}
          choices={THEME_CHOICES}
          value={settings.themeMode}
          onChoose={(value) => change('themeMode', value)}
        />
      </SettingsCard>
      <SettingsCard title={viewTexts.readingCard}>
        <ToggleRow texts={viewTexts.ruler} checked={settings.readingRuler} onChange={(on) => change('readingRuler', on)} />
        {settings.readingRuler ? (
          <div className="settings-subbox">
            <ChoiceButtons
              caption={viewTexts.rulerHeight}
              choices={RULER_HEIGHT_CHOICES}
              value={settings.readingRulerHeight}
              onChoose={(value) => change('readingRulerHeight', value)}
            />
            <ToggleRow texts={viewTexts.rulerDim} checked={settings.readingRulerDim} onChange={(on) => change('readingRulerDim', on)} />
            <ToggleRow
              texts={viewTexts.rulerFollowMouse}
              checked={settings.readingRulerFollowMouse}
              onChange={(on) => change('readingRulerFollowMouse', on)}
            />
          </div>
        ) : null}
        <ToggleRow texts={viewTexts.magnifier} checked={settings.magnifierEnabled} onChange={(on) => change('magnifierEnabled', on)} />
        {settings.magnifierEnabled ? (
          <div className="settings-subbox">
            <ChoiceButtons
              caption={viewTexts.magnifierZoom}
              choices={MAGNIFIER_CHOICES}
              value={settings.magnifierZoom}
              onChoose={(value) => change('magnifierZoom', value)}
            />
          </div>
        ) : null}
      </SettingsCard>
      <SettingsCard title={viewTexts.calmCard}>
        <ToggleRow texts={viewTexts.slowSpeech} checked={settings.slowSpeechDefault} onChange={(on) => change('slowSpeechDefault', on)} />
        <ToggleRow texts={viewTexts.reducedMotion} checked={settings.reducedMotion} onChange={(on) => change('reducedMotion', on)} />
      </SettingsCard>
    </>
  );
}

/** First values of the editing tools and the privacy defaults. */
export function DefaultsSection({ settings, change }: SectionProps) {
  return (
    <>
      <p className="settings-intro">{defaultsTexts.intro}</p>
      <SettingsCard title={defaultsTexts.textCard}>
        <ChoiceButtons
          caption={defaultsTexts.textSize}
          choices={TEXT_SIZE_CHOICES}
          value={settings.defaultTextSizePct}
          onChoose={(value) => change('defaultTextSizePct', value)}
        />
        <ColorDots
          caption={defaultsTexts.textColor}
          choices={TEXT_COLOR_CHOICES}
          value={settings.defaultTextColor}
          onChoose={(value) => change('defaultTextColor', value)}
        />
      </SettingsCard>
      <SettingsCard title={defaultsTexts.highlightCard}>
        <ColorDots
          caption={defaultsTexts.highlightColor}
          choices={HIGHLIGHT_COLOR_CHOICES}
          value={settings.defaultHighlightColor}
          onChoose={(value) => change('defaultHighlightColor', value)}
        />
        <ChoiceButtons
          caption={defaultsTexts.highlightStrength}
          choices={HIGHLIGHT_STRENGTH_CHOICES}
          value={settings.defaultHighlightStrength}
          onChoose={(value) => change('defaultHighlightStrength', value)}
        />
      </SettingsCard>
      <SettingsCard title={defaultsTexts.privacyCard}>
        <ToggleRow
          texts={defaultsTexts.rememberSignature}
          checked={settings.rememberSignatureDefault}
          onChange={(on) => change('rememberSignatureDefault', on)}
        />
        <ToggleRow
          texts={defaultsTexts.stripMetadata}
          checked={settings.stripMetadataDefault}
          onChange={(on) => change('stripMetadataDefault', on)}
        />
      </SettingsCard>
    </>
  );
}
