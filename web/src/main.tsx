import { startApplication } from './app/start';
import './styles/index.css';

startApplication(document.getElementById('root')!);
