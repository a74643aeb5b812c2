export { App } from './state/App';
