export function App() {
  return (
    <main>
      <h1>Tormelbrook PDF</h1>
    </main>
  );
}
