// Components rendered in the browser wait for decoding, workers and frames; on a busy machine that
// takes longer than the testing library's one-second default, as polls do.
import { configure } from '@testing-library/dom';

configure({ asyncUtilTimeout: 30_000 });
