// The screens that lend a dialog to other screens, and which dialog each lends.
import { lendDialogs } from '../registry/lentDialogs';

lendDialogs({
  contactForm: () => import('./contacts/ContactForm').then((m) => m.ContactForm),
  productForm: () => import('./products/ProductForm').then((m) => m.ProductForm),
  documentFormDialog: () => import('./documents/DocumentForm').then((m) => m.DocumentFormDialog),
});
