// Components rendered in jsdom wait for effects, workers and timers; on a busy machine that takes
// longer than the library's one-second default, which made green tests fail under load.
import { configure } from '@testing-library/dom';

configure({ asyncUtilTimeout: 10_000 });
