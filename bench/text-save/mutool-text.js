// The reference for the text-saving benchmark: mutool writes a text on every page of a PDF in an
// embedded TrueType face and saves the file, as the engine does.
// Usage: mutool run mutool-text.js in.pdf out.pdf font.ttf "text"
var doc = new PDFDocument(scriptArgs[0]);
var font = new Font(scriptArgs[2]);
var fontRef = doc.addFont(font);
var text = scriptArgs[3];
var hex = '';
for (var i = 0; i < text.length; i += 1) {
  var gid = font.encodeCharacter(text.charCodeAt(i));
  hex += ('0000' + gid.toString(16)).slice(-4);
}
for (var p = 0; p < doc.countPages(); p += 1) {
  var page = doc.findPage(p);
  var resources = page.get('Resources');
  var fonts = resources.get('Font');
  if (fonts.isNull()) {
    fonts = doc.newDictionary();
    resources.put('Font', fonts);
  }
  fonts.put('FRef', fontRef);
  var content = doc.addStream('q BT /FRef 16 Tf 60 700 Td <' + hex + '> Tj ET Q', null);
  var contents = page.get('Contents');
  var list = doc.newArray();
  if (contents.isArray()) for (var c = 0; c < contents.length; c += 1) list.push(contents.get(c));
  else list.push(contents);
  list.push(content);
  page.put('Contents', list);
}
doc.save(scriptArgs[1], 'compress');
