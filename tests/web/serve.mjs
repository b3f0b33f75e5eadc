// Serves a folder on 127.0.0.1 until stopped and prints its URL: node serve.mjs FOLDER [PORT]
import { startServer } from './support.mjs';

const [folder, port] = process.argv.slice(2);
const server = await startServer({ '/': folder }, Number(port || 0));
console.log(`Citadelskyguard in the browser: ${server.url}/`);
process.on('SIGINT', async () => { await server.close(); process.exit(0); });
