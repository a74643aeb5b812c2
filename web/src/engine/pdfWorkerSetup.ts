import { installJpegDecoding } from './jpegDecoding';

installJpegDecoding();
