import { useId, useRef, type KeyboardEvent, type ReactNode } from 'react';

/** One choice of a button group or a row of colour dots: its label and the field's value. */
export interface Choice<T> {
  label: string;
  value: T;
}

export function SettingsCard({ title, children }: { title: ReactNode; children: ReactNode }) {
  return (
    <section className="settings-card">
      <h3>{title}</h3>
      {children}
    </section>
  );
}

/** A captioned group of controls. */
export function LabelledGroup({ caption, children }: { caption: string; children: (captionId: string) => ReactNode }) {
  const captionId = useId();
  return (
    <div className="a11y-section">
      <div className="a11y-heading" id={captionId}>
        {caption}
      </div>
      {children(captionId)}
    </div>
  );
}

const GROUP_CLASSES = { 2: 'settings-pair-group', 3: 'segmented-group', 4: 'settings-quad-group' } as const;

/**
 * Choice buttons for one field. Only the button whose value equals the field exactly is active
 * (and pressed, for a screen reader), so a stored value that no button offers leaves all of them
 * inactive.
 */
export function ChoiceButtons<T>(props: {
  caption: string;
  /** The group's accessible name; the caption names it where there is none. */
  groupLabel?: string;
  choices: readonly Choice<T>[];
  value: T;
  onChoose: (value: T) => void;
}) {
  const columns = props.choices.length as keyof typeof GROUP_CLASSES;
  return (
    <LabelledGroup caption={props.caption}>
      {(captionId) => (
        <div
          className={GROUP_CLASSES[columns]}
          role="group"
          {...(props.groupLabel ? { 'aria-label': props.groupLabel } : { 'aria-labelledby': captionId })}
        >
          {props.choices.map((choice) => {
            const active = Object.is(choice.value, props.value);
            return (
              <button
                key={choice.label}
                type="button"
                className={active ? 'segmented-btn is-active' : 'segmented-btn'}
                aria-pressed={active}
                onClick={() => props.onChoose(choice.value)}
              >
                {choice.label}
              </button>
            );
          })}
        </div>
      )}
    </LabelledGroup>
  );
}

/** A checkbox with a bold title and a small explanation; ticking writes the field at once. */
export function ToggleRow(props: { texts: readonly [title: string, explanation: string]; checked: boolean; onChange: (checked: boolean) => void }) {
  const [title, explanation] = props.texts;
  return (
    <label className="toggle-row">
      <input type="checkbox" checked={props.checked} onChange={(event) => props.onChange(event.target.checked)} />
      <span>
        <strong>{title}</strong>{' '}
        <small>{explanation}</small>
      </span>
    </label>
  );
}

/** Round buttons filled with a colour, named by the colour's name; the chosen one is pressed. */
export function ColorDots<T>(props: {
  caption: string;
  choices: readonly (Choice<T> & { fill: string })[];
  value: T;
  onChoose: (value: T) => void;
}) {
  return (
    <LabelledGroup caption={props.caption}>
      {(captionId) => (
        <div className="color-dots" role="group" aria-labelledby={captionId}>
          {props.choices.map((choice) => (
            <button
              key={choice.label}
              type="button"
              className={Object.is(choice.value, props.value) ? 'color-dot is-active' : 'color-dot'}
              aria-pressed={Object.is(choice.value, props.value)}
              style={{ background: choice.fill }}
              aria-label={choice.label}
              title={choice.label}
              onClick={() => props.onChoose(choice.value)}
            />
          ))}
        </div>
      )}
    </LabelledGroup>
  );
}

/**
 * A radio group of option buttons with a title and a hint each. As in any radio group, Tab
 * reaches the chosen option and the arrow keys choose the neighbour.
 */
export function RadioCards<T>(props: {
  caption: string;
  groupLabel: string;
  choices: readonly (Choice<T> & { hint: string })[];
  value: T;
  onChoose: (value: T) => void;
}) {
  const buttons = useRef<(HTMLButtonElement | null)[]>([]);
  const chosenIndex = props.choices.findIndex((choice) => Object.is(choice.value, props.value));
  const tabStop = chosenIndex < 0 ? 0 : chosenIndex;

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const step = { ArrowDown: 1, ArrowRight: 1, ArrowUp: -1, ArrowLeft: -1 }[event.key];
    if (step === undefined) return;
    event.preventDefault();
    const count = props.choices.length;
    const next = (((chosenIndex < 0 ? 0 : chosenIndex + step) % count) + count) % count;
    props.onChoose(props.choices[next].value);
    buttons.current[next]?.focus();
  };

  return (
    <LabelledGroup caption={props.caption}>
      {() => (
        <div className="theme-choices" role="radiogroup" aria-label={props.groupLabel} onKeyDown={onKeyDown}>
          {props.choices.map((choice, index) => {
            const checked = index === chosenIndex;
            return (
              <button
                key={choice.label}
                ref={(element) => {
                  buttons.current[index] = element;
                }}
                type="button"
                role="radio"
                aria-checked={checked}
                tabIndex={index === tabStop ? 0 : -1}
                className={checked ? 'theme-choice is-active' : 'theme-choice'}
                onClick={() => props.onChoose(choice.value)}
              >
                <span className="theme-choice-title">{choice.label}</span>{' '}
                <span className="theme-choice-hint">{choice.hint}</span>
              </button>
            );
          })}
        </div>
      )}
    </LabelledGroup>
  );
}
