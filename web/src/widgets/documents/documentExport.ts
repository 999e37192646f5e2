// Saving the documents workbook from a screen: the document list (the rows it
// shows) and the contact list (one contact's documents). The lines are read
// eight documents at a time; a document whose lines could not be read is
// named in a warning after the save rather than passed over in silence.
import type { Document } from '../../services/documents';
import { saveWorkbookWithDialog, safeFileNamePart, todayStamp } from '../../output/excelStyle';
import { errorText } from '../../formatting/errorText';
import { useDocumentStore } from '../../stores/documentStore';
import { buildDocumentsWorkbook, missingLinesText, readDocumentLines, WORKBOOK_TEXTS } from './documentWorkbook';

type Message = { success: (t: string) => unknown; warning: (t: string) => unknown; error: (t: string) => unknown };

async function saveDocuments(documents: readonly Document[], fileName: string, message: Message): Promise<void> {
  const { itemsById, failed } = await readDocumentLines(documents, (id) =>
    useDocumentStore.getState().getDocumentDetail(id),
  );
  const bytes = await buildDocumentsWorkbook(documents, itemsById);
  const path = await saveWorkbookWithDialog(bytes, fileName);
  if (!path) return;
  message.success(WORKBOOK_TEXTS.saved);
  if (failed > 0) message.warning(missingLinesText(failed));
}

/** The document list's export of the rows it shows. */
export async function exportDocumentsWorkbook(documents: readonly Document[], message: Message): Promise<void> {
  try {
    await saveDocuments(documents, `invoices-${todayStamp()}.xlsx`, message);
  } catch (error) {
    message.error(errorText(error) || WORKBOOK_TEXTS.failed);
  }
}

/** One contact's documents, read afresh; none gives an information text and no file. */
export async function exportContactInvoicesWorkbook(
  contact: { id: number; name?: string | null },
  message: Message & { info: (t: string) => unknown },
): Promise<void> {
  try {
    const all = await useDocumentStore.getState().fetchDocuments();
    const documents = (all ?? []).filter((d) => String(d.contact_id) === String(contact.id));
    if (documents.length === 0) {
      message.info(WORKBOOK_TEXTS.noContactDocuments);
      return;
    }
    await saveDocuments(
      documents,
      `invoices-${safeFileNamePart(contact.name, 'contact')}-${todayStamp()}.xlsx`,
      message,
    );
  } catch (error) {
    message.error(errorText(error) || WORKBOOK_TEXTS.contactFailed);
  }
}
