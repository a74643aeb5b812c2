import { describe, expect, test } from 'vitest';
import { hasColourProfile, hasSubsampledColour } from './jpegDecoding';

const segment = (marker: number, body: number[]) => [0xff, marker, (body.length + 2) >> 8, (body.length + 2) & 0xff, ...body];
const ascii = (text: string) => [...text].map((character) => character.charCodeAt(0));
const jpeg = (...parts: number[][]) => new Uint8Array([0xff, 0xd8, ...parts.flat()]);
const scan = [...segment(0xda, [1, 1, 0, 0, 63, 0]), 0x12, 0x34, 0xff, 0xd9];

describe('finding a colour profile in a JPEG', () => {
  test.each([
    ['JFIF only', jpeg(segment(0xe0, ascii('JFIF\0\x01\x01')), scan), false],
    ['an ICC profile after JFIF', jpeg(segment(0xe0, ascii('JFIF\0')), segment(0xe2, [...ascii('ICC_PROFILE\0'), 1, 1, 0, 0]), scan), true],
    ['another APP2 segment', jpeg(segment(0xe2, ascii('FPXR\0\0\0\0\0\0\0\0')), scan), false],
    ['"ICC_PROFILE" only in the image data', jpeg(scan.slice(0, 10), segment(0xe2, ascii('ICC_PROFILE\0\0\0'))), false],
    ['fill bytes before a profile', jpeg([0xff, 0xff], segment(0xe2, [...ascii('ICC_PROFILE\0'), 1, 1]), scan), true],
    ['a segment running past the end', jpeg([0xff, 0xe1, 0x40, 0x00, 1, 2, 3]), false],
    ['nothing after the start marker', jpeg(), false],
  ])('%s', (_, bytes, expected) => {
    expect(hasColourProfile(bytes)).toBe(expected);
  });
});

describe('telling subsampled colour from full colour', () => {
  // A frame header: precision, height, width, then per component its id, sampling factors and table.
  const frame = (marker: number, ...factors: number[]) =>
    segment(marker, [8, 0, 16, 0, 16, factors.length, ...factors.flatMap((factor, index) => [index + 1, factor, 0])]);
  test.each([
    ['4:2:0', jpeg(frame(0xc0, 0x22, 0x11, 0x11), scan), true],
    ['4:2:2, progressive', jpeg(frame(0xc2, 0x21, 0x11, 0x11), scan), true],
    ['4:4:4', jpeg(frame(0xc0, 0x11, 0x11, 0x11), scan), false],
    ['4:4:4 written as 2×2 everywhere', jpeg(frame(0xc0, 0x22, 0x22, 0x22), scan), false],
    ['greyscale', jpeg(frame(0xc0, 0x11), scan), false],
    ['a frame header after other segments', jpeg(segment(0xe0, ascii('JFIF\0')), segment(0xdb, [0, 1, 2]), frame(0xc1, 0x22, 0x11, 0x11), scan), true],
    ['Huffman tables are no frame header', jpeg(segment(0xc4, [0, 0x22, 0x11]), scan), false],
  ])('%s', (_, bytes, expected) => {
    expect(hasSubsampledColour(bytes)).toBe(expected);
  });
});
