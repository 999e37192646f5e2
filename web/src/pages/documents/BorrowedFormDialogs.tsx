// The forms the document form borrows from other screens: a new product named
// from a row, a new contact named from the search, and the chosen contact's edit.
import Modal from 'antd/es/modal';
import { borrowDialog } from '../../registry/lentDialogs';
import type { DocumentFormState } from './useDocumentForm';
import { THANK_YOU_TEXTS } from './documentsLogic';

const ContactForm = borrowDialog('contactForm');
const ProductForm = borrowDialog('productForm');

export function BorrowedFormDialogs({
  newProduct,
  contactPicker,
}: Pick<DocumentFormState, 'newProduct' | 'contactPicker'>) {
  return (
    <>
      <Modal
        open={newProduct.row !== null}
        title="کالای جدید"
        width={900}
        footer={null}
        destroyOnHidden
        onCancel={() => newProduct.setRow(null)}
        className="new-product-dialog"
      >
        {newProduct.row && (
          <ProductForm
            modalMode
            initialName={newProduct.row.name}
            onSuccess={(id) => void newProduct.created(id)}
            onCancel={() => newProduct.setRow(null)}
          />
        )}
      </Modal>
      <Modal
        open={contactPicker.newName !== null}
        title="طرف حساب جدید"
        width={820}
        footer={null}
        destroyOnHidden
        onCancel={() => contactPicker.setNewName(null)}
        className="new-contact-dialog"
      >
        {contactPicker.newName !== null && (
          <ContactForm
            modalMode
            initialName={contactPicker.newName}
            onSuccess={(id) => void contactPicker.created(id)}
            onCancel={() => contactPicker.setNewName(null)}
          />
        )}
      </Modal>
      <Modal
        open={contactPicker.editId !== null}
        title={THANK_YOU_TEXTS.editTitle}
        width={820}
        footer={null}
        destroyOnHidden
        onCancel={() => contactPicker.setEditId(null)}
        className="edit-contact-dialog"
      >
        {contactPicker.editId !== null && (
          <ContactForm
            modalMode
            contactId={contactPicker.editId}
            onSuccess={() => void contactPicker.edited()}
            onCancel={() => contactPicker.setEditId(null)}
          />
        )}
      </Modal>
    </>
  );
}
